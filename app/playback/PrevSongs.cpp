/*
 * Keeps a fixed row of song indexes, newest first, and turns a slot number counted from 1 into a
 * menu caption or a check that its song can be played.
 */
#include "PrevSongs.h"

#include "platform/SettingsKeys.h"

#include <algorithm>

namespace kiva {

bool PrevSongsHistory::add(int32_t index)
{
    if (slots_[0] == index)
        return false;
    // Copies from the back, so no slot is overwritten before it has moved; the oldest index drops
    // out. Only the newest slot was compared, so a song can appear again further down.
    std::move_backward(slots_.begin(), slots_.end() - 1, slots_.end());
    slots_[0] = index;
    return true;
}

PrevSongsHistory::MenuItem PrevSongsHistory::menuItem(int n, const QStringList &titles) const
{
    const int32_t index = slot(n);
    // Empty slots are hidden except the first, which stays as a placeholder.
    if (index == 0)
        return {n == 1, QStringLiteral("...")};
    if (index > 0 && index < titles.size())
        return {true, QString::number(n) + QStringLiteral(". ") + titles.at(index)};
    return {true, QString::number(n) + QStringLiteral(". ...")};
}

bool PrevSongsHistory::playable(int n, const QStringList &titles) const
{
    const int32_t index = slot(n);
    return index >= 0 && index < titles.size();
}

QString PrevSongsHistory::key(int n)
{
    return keys::prevKey(n);
}

} // namespace kiva
