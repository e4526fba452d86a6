/*
 * Carries a chosen command number in a Qt event whose type is registered on first use.
 */
#include "ui/controls/CPopupMenuCommandEvent.h"

CPopupMenuCommandEvent::CPopupMenuCommandEvent(std::uint32_t nCommand)
    : QEvent(EventType())
    , m_nCommand(nCommand)
{
}

QEvent::Type CPopupMenuCommandEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
