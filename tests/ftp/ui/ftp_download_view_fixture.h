#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ui/ftp_download_view.h"
#include "ftp/ui/ftp_window_parts.h"
#include "platform/ftp/ftp_client.h"
#include "shell/main_window_fixture.h"
#include "support/ftp_server.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// The real client; a listing or an entry can be put in the server's place.
class ShapedClient : public FtpClient {
  public:
    using FtpClient::FtpClient;
    int fceGetList(int channel, int kind, QString& buffer) override {
        // What happens on the server just before the names are asked for.
        if (kind == 1 && beforeListing) std::exchange(beforeListing, nullptr)();
        // What the interface does while the names arrive.
        if (kind == 1 && whileListing)
            QTimer::singleShot(0, [f = std::exchange(whileListing, nullptr)] { f(); });
        if (kind == 1 && !listing.isEmpty()) {
            buffer = listing;
            return int(buffer.size());
        }
        if (kind == 2 && entrySize >= 0) {
            buffer = buffer.section(QChar(0), 0, 0) + u'\t' + QString::number(entrySize);
            return int(buffer.size());
        }
        return FtpClient::fceGetList(channel, kind, buffer);
    }
    int fceGetFile(int channel, const QString& name, const QString& localName) override {
        if (beforeGetFile) beforeGetFile();
        return FtpClient::fceGetFile(channel, name, localName);
    }
    int fceDelFile(int channel, const QString& name) override {
        deleted << name;
        // What the interface does while the delete waits for the server.
        if (whileDeleting) std::exchange(whileDeleting, nullptr)();
        const int result = FtpClient::fceDelFile(channel, name);
        if (afterDeleting) afterDeleting();
        return result;
    }
    int ListedFacts(int channel, const QString& name, FtpFileFacts& facts) override {
        // What happens on the server once the listing is read.
        if (onListedFacts) std::exchange(onListedFacts, nullptr)();
        return FtpClient::ListedFacts(channel, name, facts);
    }
    std::function<void()> onListedFacts;
    std::function<void()> whileDeleting;
    // Once each delete has had its answer (or lost it).
    std::function<void()> afterDeleting;
    std::function<void()> whileListing;
    std::function<void()> beforeGetFile;
    std::function<void()> beforeListing;
    QString listing;
    qint64 entrySize = -1;
    QStringList deleted;
};

struct ProfileOptions {
    bool autoDownload = false;
    bool deleteFiles = false;
    QString password;
};

class FtpDownloadViewTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        queue_ = programFolder + QStringLiteral("/Files/PendingProcessing/FtpQueue/");
        ASSERT_TRUE(QDir().mkpath(queue_));
        state().FtpQueueFolder = queue_;
        client_ = std::make_unique<ShapedClient>();
        ASSERT_EQ(client_->fceAttach(1), 0);
        state().FtpAttached = true;
        status_ = std::make_unique<FtpStatusLine>(window->eMessage,
                                                  [this]() -> FtpClient& { return *client_; });
        MakeView();
        window->comboFtpFileTypesToList->addItems({QStringLiteral("ALL FILES"),
                                                   QStringLiteral("PRIORITY FILES"),
                                                   QStringLiteral("DOCUMENT FILES")});
        // Every text the status box shows, in order.
        QObject::connect(window->eMessage, &QLineEdit::textChanged, window.get(),
                         [this](const QString& text) {
                             shown_ << text;
                             if (text.startsWith(QLatin1String(" FILE: ")))
                                 queueCaptions_ << window->frameFtpDownloadList->title();
                         });
    }
    // The Download view, made anew as a new start of the program makes it.
    void MakeView() {
        view_.reset();
        FtpDownloadHooks hooks;
        hooks.pause = [this](double seconds) {
            pauses_ << seconds;
            QCoreApplication::processEvents();
        };
        hooks.stopMedia = [] {};
        hooks.releaseMedia = [] {};
        hooks.disableWorkListControls = [] {};
        hooks.enableWorkListControls = [] {};
        hooks.endProgram = [this] { ++ended_; };
        view_ = std::make_unique<FtpDownloadView>(
            programFolder, state(), settings(), database(), clock, dialogs, shell, *window,
            *status_, [this]() -> FtpClient& { return *client_; }, hooks);
        // Short enough for a test, long enough to see a write a second in.
        view_->SetSettleWindow(std::chrono::seconds(2));
    }
    void TearDown() override {
        view_.reset();
        status_.reset();
        client_.reset();
        server_.reset();
        MainWindowTest::TearDown();
    }

    // A server whose folder lists `count` dictation names, every tenth a
    // priority one, and the profile that reaches it.
    void ServeLongListing(int count) {
        QByteArray listing;
        for (int i = 0; i < count; ++i)
            listing += QStringLiteral("%1 0 Author-%2 1 15 2026 9 0 R1 0 %3_.wav\r\n")
                           .arg(count - i, 6, 10, QLatin1Char('0'))
                           .arg(i % 37)
                           .arg(i % 10 == 0 ? QStringLiteral("P") : QStringLiteral("0"))
                           .toLatin1();
        FtpServer::Options options;
        options.listing = listing;
        StartServer(options);
        UseProfile();
    }

    void StartServer(FtpServer::Options options = FtpServer::Options()) {
        server_ = std::make_unique<FtpServer>(root_.path(), options);
        ASSERT_TRUE(server_->IsRunning());
    }
    // A file of the server's folder, stamped as a server that keeps seconds
    // shows it.
    void ServerFile(const QString& name, const QByteArray& data) {
        QFile f(root_.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        ASSERT_TRUE(StampOnAnOddSecond(f.fileName()));
    }
    bool OnServer(const QString& name) const { return QFile::exists(root_.path() + u'/' + name); }
    // Folder 1 named "Office" on the running server, selected in the view.
    void UseProfile(ProfileOptions options = ProfileOptions()) {
        UseProfileAt(server_->Host(), server_->Settings().user,
                     options.password.isEmpty() ? server_->Settings().password : options.password,
                     QString(), options);
    }
    // The same for a server of another kind.
    void UseProfileAt(const QString& host, const QString& user, const QString& password,
                      const QString& folder, ProfileOptions options) {
        FtpProfile p;
        p.FtpServerName = QStringLiteral("Office");
        p.FtpServerID = host;
        p.FtpServerUserID = user;
        p.FtpServerPassword = password;
        p.FtpServerDir = folder;
        p.FtpAutoListDownloadCheck = options.autoDownload;
        p.FtpPassiveModeCheck = true;
        p.FtpDeleteFileCheck = options.deleteFiles;
        ASSERT_TRUE(FtpProfiles(database()).Write(1, p));
        settings().FtpServerSelection = QStringLiteral("0");
        view_->ShowFtpDownloadView();
        ASSERT_EQ(window->comboFtpServerNames->currentText(), QStringLiteral("Office"));
    }
    QStringList Items(const QListWidget* list) const {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Every file of the queue folder, dot-files included, then those of its
    // staging folder as ".staging/<name>".
    QStringList QueueEntries() const {
        QStringList entries = QDir(queue_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        const QString staging = FtpStagingFolder(queue_);
        for (const QString& name : QDir(staging).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            entries << QStringLiteral(".staging/") + name;
        return entries;
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    bool Shown(const QString& text) const { return shown_.contains(text); }
    // The waits the status box told of: runs of " WAITING" lines. Each line
    // fits the box as the window shows it, and a run counts down a second at
    // a time.
    int WaitsShown() const {
        int waits = 0;
        qint64 last = -1;
        for (const QString& line : shown_) {
            if (!line.startsWith(QLatin1String(" WAITING "))) {
                last = -1;
                continue;
            }
            EXPECT_TRUE(FitsStatusBox(line)) << line.toStdString();
            const qint64 seconds = line.section(u' ', 2, 2).toLongLong();
            if (last < 0)
                ++waits;
            else
                EXPECT_EQ(seconds, last - 1) << shown_.join(u'|').toStdString();
            last = seconds;
        }
        return waits;
    }
    // The status box shows the text whole, as it lays it out at its size:
    // one line or two, in a font no smaller than the box's least.
    bool FitsStatusBox(const QString& text) const {
        const StatusLineBox::Layout layout = window->eMessage->LayoutFor(text);
        return !layout.lines.isEmpty() &&
               (layout.lines.join(u' ') == text || layout.lines.join(QString()) == text) &&
               layout.pixelSize >= StatusLineBox::kLeastPixelSize;
    }
    // Status records and DOWNLOAD alerts switched on; what they wrote so far.
    void KeepRecords() {
        statusFolder_ = drive.Path(QStringLiteral("Status"));
        ASSERT_TRUE(QDir().mkpath(statusFolder_));
        state().StatusReportFolder1 = statusFolder_;
        alertFolder_ = drive.Path(QStringLiteral("Kelmor/Clarivost/Pending Email/Velmora"));
        ASSERT_TRUE(QDir().mkpath(alertFolder_));
        state().AlertProgramPresent = true;
        state().AlertOnDownload = true;
        state().AlertToAddress = QStringLiteral("desk@example.org");
    }
    static QByteArray FolderText(const QString& folder) {
        QByteArray text;
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            text += ReadAll(folder + u'/' + f);
        return text;
    }

    QTemporaryDir root_;
    QString queue_;
    std::unique_ptr<FtpServer> server_;
    std::unique_ptr<ShapedClient> client_;
    std::unique_ptr<FtpStatusLine> status_;
    std::unique_ptr<FtpDownloadView> view_;
    QList<double> pauses_;
    QString statusFolder_, alertFolder_;
    QStringList shown_, queueCaptions_;
    int ended_ = 0;
};

} // namespace velmora::test
