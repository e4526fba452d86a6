/*
 * Turns the methods called on the bus into HelpHostCall values and passes them to
 * DispatchHelpHostCall, the same dispatcher the socket server uses, so both transports reach the
 * target by one route. The bool result and the message reference become the two reply arguments,
 * in that order. The method strings must match the ones the dispatcher compares.
 */
#include "ui/helphost/CHelpHostAdaptor.h"

// The base class makes the adaptor a child of object, which deletes it; target is only referenced.
CHelpHostAdaptor::CHelpHostAdaptor(QObject* object, IHelpHostTarget& target)
    : QDBusAbstractAdaptor(object)
    , m_target(target)
{
}

bool CHelpHostAdaptor::Call(const HelpHostCall& call, QString& message)
{
    return DispatchHelpHostCall(m_target, call, message);
}

bool CHelpHostAdaptor::DisplayTopic(const QString& file, const QString& topic, QString& message)
{
    return Call({ QStringLiteral("DisplayTopic"), file, topic, 0 }, message);
}

bool CHelpHostAdaptor::HelpContext(const QString& file, uint id, QString& message)
{
    return Call({ QStringLiteral("HelpContext"), file, {}, id }, message);
}

bool CHelpHostAdaptor::KeywordLookup(const QString& file, const QString& keywords, QString& message)
{
    return Call({ QStringLiteral("KeywordLookup"), file, keywords, 0 }, message);
}

bool CHelpHostAdaptor::DisplayIndex(const QString& file, const QString& text, QString& message)
{
    return Call({ QStringLiteral("DisplayIndex"), file, text, 0 }, message);
}

bool CHelpHostAdaptor::DisplaySearch(const QString& words, QString& message)
{
    return Call({ QStringLiteral("DisplaySearch"), {}, words, 0 }, message);
}

bool CHelpHostAdaptor::CloseAll(QString& message)
{
    return Call({ QStringLiteral("CloseAll"), {}, {}, 0 }, message);
}
