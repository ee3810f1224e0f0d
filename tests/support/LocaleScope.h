#pragma once

#include <QLocale>

namespace kiva::test {

// Makes a locale the one numbers are written in, for as long as it lives.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &l) : old_(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old_); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    QLocale old_;
};

} // namespace kiva::test
