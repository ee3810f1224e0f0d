#include "KivaMP3Update.h"

#include "UpdateSession.h"
#include "appearance/AccessibleNames.h"
#include "appearance/LineViews.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace kiva {

namespace {

// The log shows what the server sent; no label reads it as markup.
QLabel *label(QWidget *parent, const char *name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

KivaMP3Update::KivaMP3Update(UpdateSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window), session_(session)
{
    setObjectName(QStringLiteral("KivaMP3Update"));
    setWindowTitle(QStringLiteral("Kiva MP3 Update"));
    setAttribute(Qt::WA_DeleteOnClose);
    session_.load();

    Label1 = label(this, "Label1",
                   QStringLiteral("Willkommen beim automatischen Update von Kiva MP3. Bitte stellen "
                                  "Sie, falls nicht schon vorhanden, eine Internetverbindung her und "
                                  "beginnen das Update mit dem Button \"Start\"."));
    Label1->setWordWrap(true);
    BStart = new QPushButton(QStringLiteral("&Start"), this);
    BStart->setObjectName(QStringLiteral("BStart"));
    BCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));

    // A window opened again shows what the session holds: the log of a
    // check run while it was closed, the progress of a download.
    HttpDownload &download = session_.download();
    FLog = label(this, "FLog", session_.FLog.text());
    FLog->setWordWrap(true);
    FLog->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *logArea = new QScrollArea(this);
    logArea->setWidgetResizable(true);
    logArea->setWidget(FLog);
    logArea->setMinimumHeight(160);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressInfo = label(this, "ProgressInfo", download.ProgressInfo.text());
    ProgressPercent = label(this, "ProgressPercent", download.ProgressPercent.text());
    Label2 = label(this, "Label2", QStringLiteral("Timeout:"));
    FTest = label(this, "FTest", download.FTest.text());
    Label2->setBuddy(FTest);

    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressInfo);
    progressRow->addStretch();
    progressRow->addWidget(ProgressPercent);
    auto *timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(Label2);
    timeoutRow->addWidget(FTest);
    timeoutRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BStart);
    buttons->addWidget(BCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(logArea, 1);
    layout->addWidget(ProgressBar);
    layout->addLayout(progressRow);
    layout->addLayout(timeoutRow);
    layout->addLayout(buttons);
    resize(440, 360);

    nameControls(this, {{FLog, QStringLiteral("Protokoll")},
                        {ProgressBar, QStringLiteral("Fortschritt")},
                        {ProgressInfo, QStringLiteral("Übertragen")},
                        {ProgressPercent, QStringLiteral("Prozent")},
                        {FTest, QStringLiteral("Timeout")}});
    bindLine(session_.FLog, FLog);
    bindLine(download.ProgressInfo, ProgressInfo);
    bindLine(download.ProgressPercent, ProgressPercent);
    bindLine(download.FTest, FTest);
    showProgress(download.progressValue(), download.progressMaximum());
    connect(&download, &HttpDownload::progressChanged, this, &KivaMP3Update::showProgress);

    connect(BStart, &QPushButton::clicked, this, [this] { session_.startCheck(); });
    connect(BCancel, &QPushButton::clicked, this, &QWidget::close);
}

KivaMP3Update::~KivaMP3Update() = default;

void KivaMP3Update::closeEvent(QCloseEvent *event)
{
    // Runs for the Cancel button and for the window frame alike, since both end in a close event.
    // The labels still exist at this point, so the texts cleared by unload can reach them.
    session_.unload();
    event->accept();
}

void KivaMP3Update::showProgress(qint64 value, qint64 maximum)
{
    // Until a download has been given the bar, it keeps the look of a new QProgressBar.
    if (!session_.download().hasProgressTarget())
        return;
    // QProgressBar counts in int while the download counts in qint64, so both numbers are limited
    // first. The maximum is set before the value because the bar ignores a value outside its
    // range. With maximum 5000 and value 6000 the bar shows 5000; a negative maximum becomes 0,
    // which Qt draws as a busy indicator.
    constexpr qint64 top = std::numeric_limits<int>::max();
    const qint64 shownMaximum = std::clamp<qint64>(maximum, 0, top);
    ProgressBar->setMaximum(static_cast<int>(shownMaximum));
    ProgressBar->setValue(static_cast<int>(std::clamp<qint64>(value, 0, shownMaximum)));
}

} // namespace kiva
