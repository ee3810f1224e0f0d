#include "WinampModule.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/TextLine.h"
#include "platform/TextTrim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace kiva {

using platform::kMsgCommand;
using platform::kMsgUser;
using platform::kPlayerWindowClass;

namespace {

constexpr int kInvalidCallNumber = 5;

struct QueryMessage {
    uint8_t code;
    int32_t wParam;
    int32_t lParam;
};

// Codes 5, 7, 13 and above 13 are not here: they send nothing.
constexpr std::array<QueryMessage, 11> kQueryMessages{{
    {0, 0, 0},     // version
    {1, 0, 101},   // clear the playlist
    {2, 0, 104},   // play state
    {3, 1, 105},   // length in seconds
    {4, 0, 105},   // position in milliseconds
    {6, 3, 120},   // write the playlist file
    {8, 0, 124},   // playlist count
    {9, 0, 125},   // playlist position
    {10, 0, 126},  // sample rate in kHz
    {11, 1, 126},  // bitrate in kbps
    {12, 3, 126},  // further song information
}};

// A text cut at a negative length: the language runtime's error 5.
struct InvalidCall : std::exception {
    const char *what() const noexcept override { return "Invalid procedure call or argument"; }
};

// The first `count` characters.
QString leftPart(const QString &text, qsizetype count)
{
    if (count < 0)
        throw InvalidCall();
    return text.left(count);
}

} // namespace

int32_t WinampValue::toInt32() const
{
    if (const auto *n = std::get_if<int32_t>(&value_))
        return *n;
    if (const auto *t = std::get_if<QString>(&value_))
        return t->trimmed().toInt();
    return 0;
}

QString WinampValue::toString() const
{
    if (const auto *n = std::get_if<int32_t>(&value_))
        return QString::number(*n);
    if (const auto *t = std::get_if<QString>(&value_))
        return *t;
    return {};
}

WinampModule::WinampModule(platform::PlayerWindowApi &player, platform::Dialogs &dialogs, TextLine &status)
    : player_(player),
      dialogs_(dialogs),
      status_(status),
      pollWait_([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }),
      endProgram_([] { std::_Exit(EXIT_FAILURE); })
{
}

void WinampModule::ReportWinampError(const QString &description, int number)
{
    status_.setText(QStringLiteral("WinampModule Error: ") + description + QStringLiteral(" and number ")
                    + QString::number(number));
}

void WinampModule::StartWinamp(const QString &path)
{
    try {
        WinampWindow = player_.findWindow(kPlayerWindowClass);
        // An empty path is not reported as wrong: it only means no player
        // was chosen, and nothing is started for it.
        const bool fileThere = path.isEmpty() || QFileInfo(path).isFile();
        if (fileThere && !path.isEmpty() && WinampWindow == 0) {
            player_.startProgram(path);
            for (int poll = 0; poll < kStartPolls; ++poll) {
                WinampWindow = player_.findWindow(kPlayerWindowClass);
                // A program that has ended (a path that names no player)
                // will not open a window however long we wait.
                if (WinampWindow != 0 || player_.startedProgramEnded())
                    break;
                // The user interface and the timers keep running while we wait.
                if (QCoreApplication::instance()) {
                    for (int i = 0; i < 4; ++i)
                        QCoreApplication::processEvents();
                }
                pollWait_();
            }
            if (WinampWindow == 0) {
                dialogs_.message(kWinampTimeoutMessage, platform::MessageButtons::Ok);
                endProgram_();
                return;
            }
        } else if (!fileThere) {
            // Checked on its own, so a running player is still used.
            dialogs_.message(kWinampBadPathMessage, platform::MessageButtons::Ok);
        }
    } catch (const platform::PlayerFailure &e) {
        ReportWinampError(QString::fromStdString(e.what()), e.number());
    } catch (const std::exception &e) {
        ReportWinampError(QString::fromStdString(e.what()), 0);
    }
}

bool WinampModule::EnsureWinampRunning(uint8_t volume)
{
    try {
        WinampWindow = player_.findWindow(kPlayerWindowClass);
    } catch (const std::exception &e) {
        ReportWinampError(QString::fromStdString(e.what()), 0);
        return false;
    }
    if (WinampWindow != 0)
        return true;
    if (WinampPath.isEmpty() || WinampPath == QLatin1String("0"))
        return false;
    StartWinamp(WinampPath);
    if (WinampWindow == 0)
        return false;
    SetWinampVolume(volume);
    return true;
}

int32_t WinampModule::SetWinampVolume(uint8_t volume)
{
    try {
        const int32_t answer = player_.sendMessage(WinampWindow, kMsgUser, volume, 122);
        lastReply_ = player_.lastReply();
        return answer;
    } catch (const std::exception &e) {
        ReportWinampError(QString::fromStdString(e.what()), 0);
        return 0;
    }
}

int32_t WinampModule::JumpToTime(int32_t seconds, int32_t milliseconds)
{
    // The product overflows on its own before the milliseconds are added.
    const int64_t product = static_cast<int64_t>(seconds) * 1000;
    const int64_t target = product + milliseconds;
    if (product > INT32_MAX || product < INT32_MIN || target > INT32_MAX || target < INT32_MIN)
        throw WinampOverflow();
    const int32_t answer = player_.sendMessage(WinampWindow, kMsgUser, static_cast<int32_t>(target), 106);
    lastReply_ = player_.lastReply();
    return answer;
}

void WinampModule::AddFileToWinamp(const QString &path)
{
    QString name = path;
    if (name.endsWith(platform::separator(pathStyle_)))
        name.chop(1);
    platform::CopyDataRecord record;
    record.dwData = platform::kCopyDataAppendFile;
    record.bytes = platform::encodeCodePage(name);
    record.bytes.append('\0');
    // Without ReplayGain in use every song counts as untagged.
    if (loudness_.levelUntagged && loudness_.mode != platform::LoudnessMode::Off && hasReplayGain_)
        record.untagged = !hasReplayGain_(name);
    player_.sendCopyData(WinampWindow, record);
    lastReply_ = player_.lastReply();
}

bool WinampModule::RemoveWinampEntry(platform::PlayerEntry entry)
{
    const bool removed = player_.removeEntry(WinampWindow, entry);
    lastReply_ = player_.lastReply();
    return removed;
}

void WinampModule::SetLoudness(const platform::Loudness &loudness)
{
    loudness_ = loudness;
    player_.setLoudness(WinampWindow, loudness);
    lastReply_ = player_.lastReply();
}

void WinampModule::SendWinampCommand(int32_t commandId)
{
    try {
        player_.postMessage(WinampWindow, kMsgCommand, commandId, 0);
        lastReply_ = player_.lastReply();
    } catch (const std::exception &e) {
        ReportWinampError(QString::fromStdString(e.what()), 0);
    }
}

WinampValue WinampModule::QueryWinamp(uint8_t code)
{
    try {
        if (code == 13)
            return WinampValue(cleanTitle());
        for (const QueryMessage &m : kQueryMessages) {
            if (m.code == code) {
                const int32_t answer = player_.sendMessage(WinampWindow, kMsgUser, m.wParam, m.lParam);
                lastReply_ = player_.lastReply();
                return WinampValue(answer);
            }
        }
        lastReply_ = platform::PlayerReply::Answered;
        return {};
    } catch (const InvalidCall &e) {
        ReportWinampError(QString::fromLatin1(e.what()), kInvalidCallNumber);
        return {};
    } catch (const std::exception &e) {
        ReportWinampError(QString::fromStdString(e.what()), 0);
        return {};
    }
}

// Title form: "12. Artist - Song - Winamp", with " [Paused]" while paused.
QString WinampModule::cleanTitle()
{
    const QString title = player_.windowText(WinampWindow);
    lastReply_ = player_.lastReply();
    if (title == LastRawTitle)
        return LastCleanTitle;
    LastRawTitle = title;
    QString text = title;
    if (text.toLower().endsWith(QLatin1String("[paused]")))
        text = leftPart(text, text.size() - 9);
    text = leftPart(text, text.size() - 8);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text = text.mid(dot + 1);
    LastCleanTitle = trimBlanks(text);
    return LastCleanTitle;
}

} // namespace kiva
