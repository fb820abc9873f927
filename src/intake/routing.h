#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/core/file_ops.h"

namespace velmora {

class Dialogs;
class IntakeFeedback;
class SecondLooks;
struct RunState;

// The rows of the routing table, in the order they are tested.
enum class RoutingRow {
    Eu2Family = 1,
    Ds2,
    Dss,
    AudioVideo,
    M4a,
    Documents,
    FurtherDocuments,
    Other // no tail matched
};

struct RoutingTableRow {
    RoutingRow row;
    QStringList tails; // upper case, four characters each
};

// Which place an arriving file belongs to, by the last four characters of
// its name. The first row holding the tail decides; Other holds no tails.
const std::vector<RoutingTableRow>& RoutingExtensionTable();
// The key of a name: its last four characters upper-cased (the whole name
// when shorter).
QString RoutingTail(const QString& name);
RoutingRow FindRoutingRow(const QString& name);
// Row 1: the name less its last four characters, then ".eU2".
QString Eu2QueueName(const QString& name);
// Row 5: the name with its last character replaced by "v".
QString M4vName(const QString& name);
// Whether an FTP folder name can be used as one folder under
// Files/Documents: no separators, no "..", not hidden.
bool IsSafeFtpFolderName(const QString& name);

// What the routing reads from the main window's views. The main window
// implements it; tests fix the values.
class RoutingViewState {
  public:
    virtual ~RoutingViewState() = default;
    // Caption of the FTP view's connect button (frmMain.bConnect).
    virtual QString ConnectCaption() const = 0;
    // Text of the FTP folder combo (frmMain.comboFtpServerNames).
    virtual QString FtpFolderName() const = 0;
    // Text of the Available view's work filter combo (frmMain.comboFilterChoice).
    virtual QString WorkFilterName() const = 0;
};

// The connect button reads "Disconnect" (with or without its accelerator)
// while a connection is open.
bool IsFtpConnectionOpen(const QString& connectCaption);

// Moves the files arriving in the active source folder and the FTP download
// queue to where the rest of the program expects them. Labels are shown by
// giving them their text and hidden by giving them an empty text.
class QueueRouting {
  public:
    QueueRouting(RunState& run, Dialogs& dialogs, IntakeFeedback& feedback,
                 const RoutingViewState& view)
        : run_(run), dialogs_(dialogs), feedback_(feedback), view_(view) {}

    // Whether a pass gives the files that await their second look (a share
    // whose change time cannot be trusted) that look after one wait, or
    // leaves them to the next pass (the start's sort: the first refresh's
    // sweep follows at once).
    enum class SecondLook { Given, Left };

    // The names of the active source folder as the sort left it, when it
    // could list the folder, showed no message and did not wait (events run
    // then, and anything may change the folder meanwhile).
    std::optional<FolderListing> SortInQueueFiles(SecondLook secondLook = SecondLook::Given);
    void RouteFtpQueueFiles();
    void MoveFtpQueueDocuments();

  private:
    // Stop: the pass ends here; Wait: the rest waits for the next pass.
    enum class Outcome { Done, Stop, Wait };

    // `secondLookAtNs`: taken only until its second look (InUseLook's).
    bool Taken(const QString& path, qint64* secondLookAtNs = nullptr) const;
    // Routes entry `i` of the FTP queue's listing; `second`: its second look.
    Outcome RouteFtpQueueEntry(const QStringList& names, int i, bool second,
                               SecondLooks& secondLooks, QList<int>& owed);
    Outcome MoveFtpQueueDocument(const QString& name, bool second, SecondLooks& secondLooks,
                                 QStringList& owed);
    static bool ListFolder(const QString& folder, QStringList& names);
    bool ListFtpQueue(QStringList& names);
    Outcome RouteOneFtpFile(const QString& name);
    void Quarantine(RoutingRow row, const QString& name, const QString& fromFolder);
    // The warning of a DS2, or an empty DSS, moved (or to be moved) aside.
    void TellQuarantined(RoutingRow row, const QString& shownName);
    bool DocumentsFolder(QString& folder);
    bool MoveKeepingBothChecked(bool clearAttributes);
    void ShowFtpLabels(bool shown);
    bool FileGone(const QString& path) const;

    RunState& run_;
    Dialogs& dialogs_;
    IntakeFeedback& feedback_;
    const RoutingViewState& view_;
};

} // namespace velmora
