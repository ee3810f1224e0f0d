# The two commands for a newcomer: `make run` and `make test`.
# `make bench` prints the speed and memory figures; `make install` (optional)
# installs the program with its menu entry under PREFIX (default /usr/local).
# `make test-release` also runs the tests on the optimised build.

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TEST_RELEASE_DIR := build/test-release
BENCH_DIR := build/bench

PREFIX ?= /usr/local

.PHONY: run test test-release bench deps release install clean

deps:
	tools/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVA_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	$(RELEASE_DIR)/bin/KivaMP3Player $(ARGS)

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVA_SANITIZE=ON -DKIVA_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The tests built with optimisation: the optimiser warns about code the
# Debug build compiles cleanly, and warnings are errors. Not part of
# `make test`, which would take about half as long again.

test-release: deps
	cmake -S . -B $(TEST_RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVA_TESTS=ON
	cmake --build $(TEST_RELEASE_DIR) -j $(JOBS)
	cd $(TEST_RELEASE_DIR) && ctest --output-on-failure -j $(JOBS)

# Optional: the program with its menu entry and icon under $(PREFIX).
install: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVA_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cmake --install $(RELEASE_DIR)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVA_TESTS=OFF -DKIVA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	cmake --build $(BENCH_DIR) --target run-benchmarks

clean:
	rm -rf build
