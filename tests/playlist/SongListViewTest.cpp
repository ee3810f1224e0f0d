#include "playlist/SongListModel.h"
#include "playlist/SongListView.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

// The rows of the picture that hold ink (dark pixels) within a rectangle:
// first and last, or {-1, -1} for none.
std::pair<int, int> inkRows(const QImage &image, const QRect &within)
{
    int first = -1, last = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// Each row shows its name whole: the dots of capital umlauts and accents
// above, the descenders below. Inside its list row the text takes as many
// rows of pixels as drawn freely.
TEST(SongListView, RowsShowCapitalUmlautsAndDescendersWhole)
{
    const QString name = QString::fromUtf8("ÄÖÜ Ärger ÂÉÑ gjpq Çy");
    for (const char *family : {"DejaVu Sans", "URW Gothic", "Nimbus Sans"}) {
        for (int points : {9, 10, 12}) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(points) + " pt");
            const QFont font(QString::fromLatin1(family), points);
            SongListModel model;
            model.setNames({name, name});
            SongListView view;
            view.setModel(&model);
            view.setFont(font);
            view.resize(500, 200);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

            const QRect row = view.visualRect(model.index(0, 0));
            const QImage shown = view.viewport()->grab().toImage();
            const auto [top, bottom] = inkRows(shown, row);
            ASSERT_GE(top, 0) << "nothing drawn";

            QImage free(row.width() + 40, 4 * row.height(), QImage::Format_ARGB32);
            free.fill(Qt::white);
            {
                QPainter p(&free);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QPoint(4, 2 * row.height()), model.itemText(0));
            }
            const auto [freeTop, freeBottom] = inkRows(free, free.rect());
            // A row cuts off what reaches beyond it; drawn a fraction of a
            // pixel lower, the text may take one row of pixels more.
            EXPECT_GE(bottom - top, freeBottom - freeTop) << "row " << row.top() << ".." << row.bottom();
        }
    }
}

} // namespace
