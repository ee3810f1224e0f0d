#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kiva {

// The last 20 songs played from list 1, newest in slot 1. 0 marks an empty
// slot, which is also the first song of the list.
class PrevSongsHistory {
public:
    static constexpr int kSlots = 20;

    int32_t slot(int n) const { return slots_.at(size_t(n - 1)); }
    void setSlot(int n, int32_t index) { slots_.at(size_t(n - 1)) = index; }

    // Records that a song started; false when it was already the newest.
    bool add(int32_t index);
    void reset() { slots_.fill(0); }

    // How menu item n shows slot n against the titles of list 1.
    struct MenuItem {
        bool visible;
        QString caption;
    };
    MenuItem menuItem(int n, const QStringList &titles) const;

    // Whether choosing slot n plays its song: the index must lie within the
    // titles.
    bool playable(int n, const QStringList &titles) const;

    // The settings key of slot n: Prev01 to Prev20.
    static QString key(int n);

private:
    std::array<int32_t, kSlots> slots_{};
};

} // namespace kiva
