#pragma once

// Marks the window busy for the length of a scope: while it is, the window refuses to
// close. The flag gets back the value it had, so guards may nest.

class CBusyGuard final
{
public:
    explicit CBusyGuard(bool& bBusy)
        : m_bBusy(bBusy)
        , m_bWasBusy(bBusy)
    {
        m_bBusy = true;
    }
    ~CBusyGuard() { m_bBusy = m_bWasBusy; }
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;

private:
    bool& m_bBusy;
    bool m_bWasBusy;
};
