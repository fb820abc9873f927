#pragma once

#include <vector>

namespace velmora {

// Result codes of the FTP client calls: 0 or more is success.
enum FceResult : int {
    FCE_OK = 0,
    FCE_ERR_INIT = -1,         // the transfer library could not be started
    FCE_ERR_CHANNELS = -2,     // channel count outside 1 to kFceMaxChannels
    FCE_ERR_NOT_ATTACHED = -3, // no fceAttach before, or released since
    FCE_ERR_ATTACHED = -4,     // attached already
    FCE_ERR_CHANNEL = -5,      // no such channel
};

constexpr int kFceMaxChannels = 32;

// The FTP client library over libcurl: one transfer handle per channel, all
// driven from one multi handle on the interface thread. Here only the calls
// made at start and exit; the transfers come with the FTP view.
class FtpClient {
  public:
    FtpClient() = default;
    virtual ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Starts the library with the given number of channels (0-based).
    virtual int fceAttach(int channels);
    // Closes the channel's connection; the channel stays usable.
    virtual int fceClose(int channel);
    // Closes every channel and releases the library.
    virtual int fceRelease();

    bool IsAttached() const { return multi_ != nullptr; }

  private:
    void Cleanup();

    // libcurl's multi and easy handles.
    void* multi_ = nullptr;
    std::vector<void*> channels_;
    bool globalInit_ = false;
};

} // namespace velmora
