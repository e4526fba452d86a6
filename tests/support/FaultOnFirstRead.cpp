/*
 * Watches one file through fanotify on a thread of its own, runs the fault at the first read event
 * and then allows the read. Later reads are allowed at once. Without fanotify access no thread
 * starts, and Stop just closes what was opened and returns false.
 */
#include "support/FaultOnFirstRead.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

FaultOnFirstRead::FaultOnFirstRead(const std::string& path, std::function<void()> fault)
    : m_fd(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE))
{
    m_bAvailable = m_fd >= 0 && ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) == 0;
    if (!m_bAvailable)
        return;
    m_thread = std::thread([this, fault = std::move(fault)] {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!m_bStop) {
            pollfd pfd { m_fd, POLLIN, 0 };
            // The 20 ms limit lets the loop notice m_bStop when no event comes.
            if (::poll(&pfd, 1, 20) != 1)
                continue;
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; n > 0 && FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
                if (event->mask & FAN_ACCESS_PERM) {
                    if (!m_bFired) {
                        // The reader stays blocked until the answer below. Only this thread
                        // answers, so the fault must not read the watched file itself.
                        fault();
                        m_bFired = true;
                    }
                    const fanotify_response allow { event->fd, FAN_ALLOW };
                    if (::write(m_fd, &allow, sizeof allow) != sizeof allow)
                        break;
                }
                if (event->fd >= 0)
                    ::close(event->fd);
            }
        }
    });
}

FaultOnFirstRead::~FaultOnFirstRead()
{
    Stop();
}

bool FaultOnFirstRead::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Stop, such as the destructor's, harmless.
        m_fd = -1;
    }
    return m_bFired;
}
