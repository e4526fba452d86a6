#pragma once

// What a popup menu tracked without its own event loop sends its owner when the user
// chooses a command: the owner's event() or customEvent() receives it, posted.

#include <QEvent>

#include <cstdint>

class CPopupMenuCommandEvent final : public QEvent
{
public:
    explicit CPopupMenuCommandEvent(std::uint32_t nCommand);

    std::uint32_t GetCommand() const { return m_nCommand; }
    static QEvent::Type EventType();

private:
    std::uint32_t m_nCommand;
};
