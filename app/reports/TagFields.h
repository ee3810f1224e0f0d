#pragma once

#include "SongTag.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringList>
#include <algorithm>
#include <array>

namespace kiva::tags {

// The fields of the ID3 window, in the order of the window.
enum class Field { Track, Title, Artist, Album, Genre, Year, Comment };
inline constexpr std::array<Field, 7> kFields{Field::Track, Field::Title, Field::Artist, Field::Album,
                                              Field::Genre, Field::Year,  Field::Comment};

inline constexpr std::array<QString SongTag::*, 7> kMembers{
    &SongTag::track, &SongTag::title, &SongTag::artist, &SongTag::album,
    &SongTag::genre, &SongTag::year,  &SongTag::comment};

inline QString &value(SongTag &tag, Field f)
{
    return tag.*kMembers[size_t(f)];
}
inline const QString &value(const SongTag &tag, Field f)
{
    return tag.*kMembers[size_t(f)];
}

class FieldSet {
public:
    FieldSet() = default;
    bool has(Field f) const { return bits_ & bit(f); }
    void add(Field f) { bits_ |= bit(f); }
    bool isEmpty() const { return bits_ == 0; }
    FieldSet operator|(FieldSet other) const { return FieldSet(bits_ | other.bits_); }

    // The fields with a value.
    static FieldSet filled(const SongTag &tag)
    {
        FieldSet set;
        for (Field f : kFields)
            if (!value(tag, f).isEmpty())
                set.add(f);
        return set;
    }

private:
    explicit FieldSet(unsigned bits) : bits_(bits) {}
    static unsigned bit(Field f) { return 1u << unsigned(f); }
    unsigned bits_ = 0;
};

// A field that holds several values shows them joined by this; a typed
// genre is split at ";" again where the format keeps several values.
inline constexpr QLatin1StringView kValueSeparator("; ");

// Qt 6.4's views have no tolerant mid() and left().
inline QByteArrayView part(QByteArrayView b, qsizetype pos, qsizetype n = -1)
{
    pos = std::clamp<qsizetype>(pos, 0, b.size());
    const qsizetype rest = b.size() - pos;
    return b.sliced(pos, n < 0 || n > rest ? rest : n);
}

inline QStringList splitValues(const QString &text)
{
    QStringList values;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString v = part.trimmed();
        if (!v.isEmpty())
            values << v;
    }
    return values;
}

} // namespace kiva::tags
