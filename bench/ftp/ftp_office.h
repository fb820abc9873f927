// What the FTP benchmarks share: an office (a program folder with its
// settings, the main window and its Download view, one FTP folder profile on
// a real server: the tests' pyftpdlib, vsftpd, or one run by hand) and curl's
// command line beside it.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <functional>

#include "bench/support/bench_support.h"
#include "bench/support/heartbeat.h"
#include "bench/support/widget_bench_main.h"
#include "ftp/ftp_placed_memory.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ftp_transfer.h"
#include "ftp/ui/ftp_download_view.h"
#include "ftp/ui/ftp_window_parts.h"
#include "platform/core/clock.h"
#include "platform/ftp/ftp_client.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "tests/support/ftp_server.h"
#include "tests/support/live_database.h"
#include "tests/support/vsftpd_server.h"

namespace velmora::bench_ftp {

using bench::NoShell;
using bench::SilentDialogs;

inline bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A dictation of about 20 KB.
inline QByteArray Dictation() {
    return bench::SineWav(8000, 1250);
}

// One recording of the size asked for: a single header over all of it, as a
// long dictation has (copies of a short one end to end would send the
// length measurement through every inner header).
inline void Write(const QString& path, const QByteArray& data, qint64 size) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    if (size <= data.size()) {
        f.write(data.constData(), size);
        return;
    }
    QByteArray header = data.left(44);
    qToLittleEndian<quint32>(quint32(size - 8), header.data() + 4);
    qToLittleEndian<quint32>(quint32(size - 44), header.data() + 40);
    f.write(header);
    const QByteArray samples = data.mid(44);
    for (qint64 left = size - 44; left > 0; left -= samples.size())
        f.write(samples.constData(), qMin<qint64>(left, samples.size()));
}

// A server already running, by hand (proftpd, pure-ftpd, Twisted's):
// VELMORA_BENCH_OTHER_FTPD names it as "host:port|user|password|server
// folder|that folder on this computer"; empty when it is not set.
inline QStringList OtherServer() {
    const QStringList parts = qEnvironmentVariable("VELMORA_BENCH_OTHER_FTPD").split(u'|');
    return parts.size() == 5 ? parts : QStringList();
}

// An office: a program folder with its settings, the main window and its
// Download view, one FTP folder profile on the tests' server, delete on.
struct Office {
    explicit Office(test::FtpServer::Options options = {})
        : live(program.path()), server(root.path(), WithLog(std::move(options))) {}
    // vsftpd at its defaults (with the configuration lines given) in place
    // of the tests' server.
    explicit Office(bool, const QStringList& vsftpdLines = {})
        : live(program.path()), server(root.path(), WithLog({})) {
        vsftpd = std::make_unique<test::VsftpdServer>(vsftpdPlace.path(), vsftpdLines);
    }
    // The server OtherServer names in its place.
    explicit Office(const QStringList& otherServer)
        : live(program.path()), server(root.path(), WithLog({})), other(otherServer) {}

    QString Host() const {
        return !other.isEmpty() ? other[0] : vsftpd ? vsftpd->Host() : server.Host();
    }
    QString User() const {
        return !other.isEmpty() ? other[1] : vsftpd ? vsftpd->User() : server.Settings().user;
    }
    QString Password() const {
        return !other.isEmpty() ? other[2]
               : vsftpd         ? vsftpd->Password()
                                : server.Settings().password;
    }
    QString Folder() const {
        return !other.isEmpty() ? other[3] : vsftpd ? vsftpd->Folder() : QString();
    }
    QString Files() const {
        return !other.isEmpty() ? other[4] : vsftpd ? vsftpd->FilesPath() : root.path();
    }
    QStringList Log() {
        return !other.isEmpty() ? QStringList() : vsftpd ? vsftpd->Log() : server.Log();
    }

    static test::FtpServer::Options WithLog(test::FtpServer::Options options) {
        options.logCommands = true;
        return options;
    }

    // autoDownload: the profile lists and downloads on Connect.
    bool Open(bool autoDownload = false) {
        if (!(!other.isEmpty() || (vsftpd ? vsftpd->IsRunning() : server.IsRunning())) ||
            !live.Open())
            return false;
        queue = program.path() + QStringLiteral("/Files/PendingProcessing/FtpQueue/");
        QDir().mkpath(queue);
        state.FtpQueueFolder = queue;
        window = std::make_unique<frmMain>(program.path(), state, live.settings, live.database,
                                           clock, dialogs, shell);
        client.fceAttach(1);
        state.FtpAttached = true;
        status = std::make_unique<FtpStatusLine>(window->eMessage,
                                                 [this]() -> FtpClient& { return client; });
        FtpDownloadHooks hooks{
            [](double) { QCoreApplication::processEvents(); }, [] {}, [] {}, [] {}, [] {}, [] {}};
        view = std::make_unique<FtpDownloadView>(
            program.path(), state, live.settings, live.database, clock, dialogs, shell, *window,
            *status, [this]() -> FtpClient& { return client; }, hooks);
        window->comboFtpFileTypesToList->addItems({QStringLiteral("ALL FILES"),
                                                   QStringLiteral("PRIORITY FILES"),
                                                   QStringLiteral("DOCUMENT FILES")});
        FtpProfile p;
        p.FtpServerName = QStringLiteral("Office");
        p.FtpServerID = Host();
        p.FtpServerUserID = User();
        p.FtpServerPassword = Password();
        p.FtpServerDir = Folder();
        p.FtpPassiveModeCheck = true;
        p.FtpDeleteFileCheck = true;
        p.FtpAutoListDownloadCheck = autoDownload;
        if (!FtpProfiles(live.database).Write(1, p)) return false;
        live.settings.FtpServerSelection = QStringLiteral("0");
        view->ShowFtpDownloadView();
        QObject::connect(window->eMessage, &QLineEdit::textChanged, window.get(),
                         [this](const QString& text) {
                             if (text.startsWith(QLatin1String(" DOWNLOAD COMPLETE")) ||
                                 text.startsWith(QLatin1String(" NOTHING NEW")))
                                 complete = true;
                         });
        return window->comboFtpServerNames->currentText() == QLatin1String("Office");
    }

    // Connect, the folder listed and queued, then Download: the seconds from
    // the press to " DOWNLOAD COMPLETE"; below 0 when it never came.
    // listedBeforeMs: the time from the listing to the press.
    double Download(int files, qint64& longestNs, int listedBeforeMs = 0) {
        complete = false;
        window->bConnect->click();
        if (!WaitFor([&] { return window->listFtpList->count() == files; }, 60000)) return -1;
        view->cmdFtpListToDownload_Click();
        WaitFor([] { return false; }, listedBeforeMs);
        bench::Heartbeat heartbeat;
        QElapsedTimer took;
        took.start();
        window->bDownload->click();
        const bool done = WaitFor([&] { return complete; }, 600000);
        const double seconds = double(took.nsecsElapsed()) / 1e9;
        heartbeat.Stop();
        longestNs = heartbeat.LongestNs();
        WaitFor([&] { return window->bConnect->isEnabled(); }, 10000);
        return done ? seconds : -1;
    }

    QTemporaryDir program, root, curlFolder, vsftpdPlace;
    test::LiveDatabase live;
    test::FtpServer server;
    std::unique_ptr<test::VsftpdServer> vsftpd;
    QStringList other;
    RunState state;
    SystemClock clock;
    SilentDialogs dialogs;
    NoShell shell;
    FtpClient client;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<FtpStatusLine> status;
    std::unique_ptr<FtpDownloadView> view;
    QString queue;
    bool complete = false;
};

// curl's command line fetching and deleting the named files of the server
// in one process (one connection): the seconds it took. lookOnly: "-I"
// instead, one look at each file (MDTM and SIZE), nothing fetched; deletes
// false: fetched and left there.
inline double CurlFetchAndDelete(const Office& o, const QStringList& names, bool lookOnly = false,
                                 bool deletes = true) {
    const QString folder = o.Folder().isEmpty() ? QString() : o.Folder() + u'/';
    QStringList args;
    for (const QString& name : names) {
        if (!args.isEmpty()) args << QStringLiteral("--next");
        args << QStringLiteral("-s") << QStringLiteral("-u") << o.User() + u':' + o.Password()
             << QStringLiteral("ftp://%1/%2%3")
                    .arg(o.Host(), folder, QString::fromLatin1(QUrl::toPercentEncoding(name)));
        if (lookOnly)
            args << QStringLiteral("-I") << QStringLiteral("-o") << QStringLiteral("/dev/null");
        else
            args << QStringLiteral("-o") << o.curlFolder.path() + u'/' + name;
        if (!lookOnly && deletes) args << QStringLiteral("-Q") << QStringLiteral("-DELE ") + name;
    }
    QProcess curl;
    QElapsedTimer took;
    took.start();
    curl.start(QStringLiteral("curl"), args);
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) return -1;
    return double(took.nsecsElapsed()) / 1e9;
}

// Stamped on an odd second: the server keeps seconds (one whose files are
// all even would be waited on as a FAT disk's).
inline void ServeFiles(const Office& o, const QStringList& names, qint64 size) {
    const QByteArray data = Dictation();
    for (const QString& name : names) {
        Write(o.Files() + u'/' + name, data, size > 0 ? size : data.size());
        test::StampOnAnOddSecond(o.Files() + u'/' + name);
    }
}

inline QByteArray ReadAllOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void ClearFolder(const QString& folder) {
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + u'/' + name);
}

} // namespace velmora::bench_ftp
