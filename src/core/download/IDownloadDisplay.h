#pragma once

// What the transfer engine needs of the window that shows a download. The engine runs
// on a worker thread and calls these from there; an implementation that owns widgets
// hands each call over to its own thread. TransferDone is the engine's last call of a
// run: it touches nothing of the display afterwards.

#include <cstdint>
#include <string>

// How a run ended: Finished when the file is complete or the run was stopped by an
// abort, Failed with a failure text.
enum class TransferEnd {
    Finished,
    Failed,
};

// A login question for a 401 (server) or 407 (proxy) answer. strSite and strRealm are
// for display; the user's answer comes back in strUser and strPassword.
struct LoginRequest
{
    bool bProxy = false;
    std::string strSite;
    std::string strRealm;
    std::string strUser;
    std::string strPassword;
};

class IDownloadDisplay
{
public:
    virtual ~IDownloadDisplay() = default;

    virtual void PlayAnimation() = 0;

    // Status line "<label> <value>".
    virtual void ShowStatus(const std::string& label, const std::string& value) = 0;
    // Status line with a text of its own.
    virtual void ShowStatusText(const std::string& text) = 0;
    // Status line = the window's caption.
    virtual void ShowCaptionAsStatus() = 0;

    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetPercent(int percent) = 0;
    virtual void ShowRate(double bytesPerMs) = 0;
    virtual void ShowTimeLeft(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total) = 0;

    // Shows the login dialog and waits for the answer: true with the user's entries to
    // send the request again, false when the user declined (or the run is aborted).
    virtual bool AskLogin(LoginRequest& request) = 0;

    // The end of the run; error is empty unless it Failed.
    virtual void TransferDone(TransferEnd end, const std::string& error) = 0;
};
