#pragma once

#include <QByteArray>

namespace kiva::test {

// Sets an environment variable for as long as it lives, then puts back
// what was there (or nothing).
class EnvScope {
public:
    EnvScope(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvScope()
    {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }
    EnvScope(const EnvScope &) = delete;
    EnvScope &operator=(const EnvScope &) = delete;

private:
    const char *name_;
    QByteArray old_;
};

} // namespace kiva::test
