#include "platform/ftp/ftp_client.h"

#include <curl/curl.h>

namespace velmora {

FtpClient::~FtpClient() {
    // A library never released (the program ended another way) still gives
    // its handles back.
    Cleanup();
}

int FtpClient::fceAttach(int channels) {
    if (IsAttached()) return FCE_ERR_ATTACHED;
    if (channels < 1 || channels > kFceMaxChannels) return FCE_ERR_CHANNELS;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return FCE_ERR_INIT;
    globalInit_ = true;
    multi_ = curl_multi_init();
    if (!multi_) {
        Cleanup();
        return FCE_ERR_INIT;
    }
    for (int i = 0; i < channels; ++i) {
        CURL* easy = curl_easy_init();
        if (!easy) {
            Cleanup();
            return FCE_ERR_INIT;
        }
        channels_.push_back(easy);
    }
    return FCE_OK;
}

int FtpClient::fceClose(int channel) {
    if (!IsAttached()) return FCE_ERR_NOT_ATTACHED;
    if (channel < 0 || channel >= int(channels_.size())) return FCE_ERR_CHANNEL;
    // A transfer handle keeps its connection open for reuse: only a new
    // handle lets the old connection go.
    CURL* fresh = curl_easy_init();
    if (!fresh) return FCE_ERR_INIT;
    curl_multi_remove_handle(multi_, channels_[size_t(channel)]);
    curl_easy_cleanup(channels_[size_t(channel)]);
    channels_[size_t(channel)] = fresh;
    return FCE_OK;
}

int FtpClient::fceRelease() {
    if (!IsAttached()) return FCE_ERR_NOT_ATTACHED;
    Cleanup();
    return FCE_OK;
}

void FtpClient::Cleanup() {
    for (void* easy : channels_) {
        if (multi_) curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
    }
    channels_.clear();
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
    if (globalInit_) curl_global_cleanup();
    globalInit_ = false;
}

} // namespace velmora
