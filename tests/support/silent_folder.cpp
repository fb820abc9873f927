#include "support/silent_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/folder_answer.h"
#include "support/fault_injection.h"

namespace velmora::test {

struct SilentFolder::State {
    QStringList folders;
    std::mutex mutex;
    std::condition_variable answered;
    bool answering = false;
    int held = 0;
    int onInterface = 0;

    bool Inside(const QString& path) const {
        const QString p = QDir::cleanPath(path);
        for (const QString& folder : folders)
            if (p == folder || p.startsWith(folder + QLatin1Char('/'))) return true;
        return false;
    }
    // Holds the call until the folder answers; 0 lets it go on.
    int Call(const QString& path) {
        if (!Inside(path)) return 0;
        std::unique_lock<std::mutex> lock(mutex);
        if (answering) return 0;
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            ++onInterface;
            return EIO;
        }
        ++held;
        // Held at most this long: a program that waits for it past its bound
        // fails its test instead of hanging it.
        answered.wait_for(lock, std::chrono::seconds(15), [this] { return answering; });
        return 0;
    }
};

SilentFolder::SilentFolder(const QStringList& folders) : state_(std::make_shared<State>()) {
    for (const QString& folder : folders)
        state_->folders << QDir::cleanPath(folder);
    const std::shared_ptr<State> state = state_;
    SetListingFault([state](const QString& listed, ListingStep) { return state->Call(listed); });
    SetFileSystemFault([state](const QString& path) { return state->Call(path); });
    // The mount table shows each folder as a share mounted there: what the
    // program takes for a folder of this computer's own disks it does not
    // ask.
    SetProcTextFault([state](const QString& path, QByteArray& text) {
        if (!path.endsWith(QLatin1String("/mountinfo"))) return false;
        int id = 990000;
        for (const QString& folder : state->folders) {
            QByteArray point;
            for (const char c : QFile::encodeName(folder)) {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
                    point += QByteArray("\\") +
                             QByteArray::number(int(uchar(c)), 8).rightJustified(3, '0');
                else
                    point += c;
            }
            text += QByteArray::number(id++) + " 1 0:999 / " + point +
                    " rw,nosuid,nodev,relatime shared:999 - fuse.sshfs silent@share:/ rw\n";
        }
        return true;
    });
}

SilentFolder::~SilentFolder() {
    Answer();
    // The program's questions return once the folder answers; none may
    // outlive the test that held it.
    for (int i = 0; i < 1000 && FolderAnswer::Unreturned() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SetListingFault(nullptr);
    SetFileSystemFault(nullptr);
    SetProcTextFault(nullptr);
}

void SilentFolder::Answer() {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    state_->answering = true;
    state_->answered.notify_all();
}

int SilentFolder::Held() const {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->held;
}

int SilentFolder::OnInterfaceThread() const {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->onInterface;
}

} // namespace velmora::test
