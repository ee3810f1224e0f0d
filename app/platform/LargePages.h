#pragma once

#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kiva::platform {

// Memory that is filled in one go, such as a huge playlist read at start,
// is best backed by pages of 2 MiB: where every first touch of a 4 KiB page
// traps into the hypervisor, forty megabytes cost a few dozen traps instead
// of ten thousand.
inline constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

// Asks for large pages on every whole large page inside [begin, begin +
// bytes). Only a request: the memory is the same whatever the system grants.
void adviseLargePages(void *begin, std::size_t bytes);

// An uninitialised byte buffer; one of a large page or more starts on a
// large page and is advised for large pages.
class LargePageBuffer {
public:
    explicit LargePageBuffer(std::size_t bytes);

    // Null when the memory could not be had.
    char *data() const { return data_.get(); }

private:
    struct Free {
        void operator()(char *p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
};

// Reserves room for n elements in an empty list, its first element on a
// large page and the room advised for large pages, when that room is big
// enough to gain from them.
template <typename T>
void reserveOnLargePages(QList<T> &list, qsizetype n)
{
    if (std::size_t(n) * sizeof(T) < kLargePageBytes / 2) {
        list.reserve(n);
        return;
    }
    // A large page more at either end: the elements start on the first
    // large page inside the room, and the one the last lands on lies whole
    // inside it too. A list may start anywhere in its room, as one does
    // whose first elements were removed.
    const qsizetype perPage = qsizetype(kLargePageBytes / sizeof(T)) + 1;
    QArrayDataPointer<T> room(QTypedArrayData<T>::allocate(n + 2 * perPage));
    if (!room.data()) {
        list.reserve(n);
        return;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(room.data());
    const std::uintptr_t page = (at + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    room.ptr += (page - at + sizeof(T) - 1) / sizeof(T);
    const auto end = reinterpret_cast<std::uintptr_t>(room.data() + room.freeSpaceAtEnd());
    adviseLargePages(reinterpret_cast<void *>(page), end - page);
    list = QList<T>(std::move(room));
}

} // namespace kiva::platform
