#pragma once

#include <QString>

#include <functional>

namespace velmora {

class FtpClient;

// The status box's lines of the download's own; each fits the box at the
// window's design size (one naming a file, with a name of a dozen letters).

// A wait of `seconds` still to go before the second look.
QString FtpWaitLine(qint64 seconds);

// Why a file of the queue was skipped; it stays on the server and the queue
// goes on.
enum class FtpSkipReason {
    Changing, // changed between two looks: still being uploaded
    Gone,     // gone from the server, or renamed
    Closed,   // the server closed the connection, on a new one too
    NotSent,  // the server did not start sending it within the stall bound
    NotAFile, // not a file on the server (taken since, or a folder)
};
QString FtpSkipLine(FtpSkipReason reason, const QString& name);

// Why a session stopped before the end of its queue; the file under way
// stays on the server.
enum class FtpStopReason {
    NotChecked,       // the look after the download went unanswered
    TooLong,          // the server sent more than it announced
    Incomplete,       // fewer bytes than announced arrived
    Failed,           // the file could not be placed
    NameRefused,      // a name that is no plain name, or begins with "."
    StagingNotFolder, // something that is not a folder under ".staging"
    CannotWrite,      // the queue folder is full or cannot be written
};
QString FtpStopLine(FtpStopReason reason);

// Why the files placed and left on the server are not remembered this
// session (so a later one places them again).
enum class FtpMemoryTrouble {
    None,
    CannotRead,  // the memory of the server folder cannot be read
    CannotWrite, // it cannot be written (its folder read-only, the disk full)
    Damaged,     // lines of it were lost (a crash cut one, or damage): made
                 // whole again, and a file of a lost line may come again
};
// Told once a session, when it happens.
QString FtpNotRememberedLine(FtpMemoryTrouble trouble);

// The queue's last line: how many files were placed, skipped, stay on the
// server placed (now or by an earlier session: a look saw the server copy
// stay), placed where no look could tell whether the server copy went (a
// delete whose answer was lost, on a server that could not be reached
// again), and were placed before and are gone from the server now; what
// kept the memory from working, if anything did; and how many names of the
// folder were refused (left on the server).
QString FtpQueueEndLine(int placed, int skipped, int keptOnServer, int mayBeKept = 0,
                        int alreadyPlaced = 0, FtpMemoryTrouble trouble = FtpMemoryTrouble::None,
                        int refusedNames = 0);

// What a delete asked again came to: of a file placed and proven before,
// whose server copy still holds the bytes placed.
enum class FtpDeleteOutcome {
    Deleted,
    Kept,      // refused
    MayBeKept, // its answer lost, and no look could tell
};
QString FtpRetriedDeleteLine(FtpDeleteOutcome outcome, const QString& name);
// A press taken while the session waits for the server: carried out when
// the server has answered.
QString FtpPressTakenLine();

// The listing's files left on the server: for a name beginning with ".",
// and for a name the program refuses (a backslash, a control character).
QString FtpLeftOnServerLine(int dotNames, int refusedNames);

// The FTP status box of the Download view.
class FtpStatusBox {
  public:
    virtual ~FtpStatusBox() = default;
    virtual void SetStatusText(const QString& text) = 0;
};

// Display and ShowError: the two ways the FTP side writes its status box.
class FtpStatus {
  public:
    // client: the program's FTP client, looked up at each call.
    FtpStatus(FtpStatusBox& box, std::function<FtpClient&()> client)
        : box_(box), client_(std::move(client)) {}

    // Shows the text as it is (an empty text empties the box).
    void Display(const QString& text);
    // Shows " " + the library's text of the error code; a code without a
    // text leaves the box as it is.
    void ShowError(int code);

  private:
    FtpStatusBox& box_;
    std::function<FtpClient&()> client_;
};

} // namespace velmora
