#pragma once

// The calls of the help host, the one viewer of a user's session: what HtmlHelp's commands
// are on Windows (HH_DISPLAY_TOPIC, HH_HELP_CONTEXT, HH_KEYWORD_LOOKUP, HH_DISPLAY_INDEX,
// HH_DISPLAY_SEARCH, HH_CLOSE_ALL). They travel over D-Bus on the session bus, or, where
// there is none, over a local socket in the same form; each answers whether it showed what
// was asked, and a message that says why not.

#include "core/helpview/HelpViewerRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr char kHelpHostService[] = "com.trovent.T7HelpView";
inline constexpr char kHelpHostPath[] = "/";
inline constexpr char kHelpHostInterface[] = "com.trovent.T7HelpView1";

// Where the host is reached: the session bus (as libdbus finds it), a bus of a given
// address (tests), or no bus; and the local socket used where there is no bus.
struct HelpHostEndpoint
{
    enum class Bus { Session, Address, None };
    Bus bus = Bus::Session;
    QString busAddress; // for Bus::Address
    QString socketPath; // empty: HelpHostSocketPath()
};

// The viewer's side: what a call asks of its window. Each shows the window.
class IHelpHostTarget
{
public:
    virtual ~IHelpHostTarget() = default;
    virtual bool DisplayTopic(const QString& file, const QString& topic, QString& message) = 0;
    virtual bool HelpContext(const QString& file, quint32 nId, QString& message) = 0;
    virtual bool KeywordLookup(const QString& file, const QString& keywords, QString& message) = 0;
    virtual bool DisplayIndex(const QString& file, const QString& text, QString& message) = 0;
    virtual bool DisplaySearch(const QString& words, QString& message) = 0;
    virtual bool CloseAll(QString& message) = 0;
};

struct HelpHostCall
{
    QString method; // "DisplayTopic", ... as on the bus
    QString file;
    QString text; // the topic, keywords, index text or search words
    quint32 nId = 0;
};

// The calls that make a request, in order (a search beside a file shows the file first).
// Relative help-file paths are made absolute here: the viewer runs elsewhere.
QList<HelpHostCall> HelpHostCallsFor(const HelpRequest& request);

// Hands a call to the target; false, with the message, for a method it does not know.
bool DispatchHelpHostCall(IHelpHostTarget& target, const HelpHostCall& call, QString& message);

// The local socket's messages: a frame of a 32-bit length and a QDataStream body.
inline constexpr quint32 kMaxHelpHostFrame = 1u << 20;
QByteArray EncodeHelpHostCall(const HelpHostCall& call);
bool DecodeHelpHostCall(const QByteArray& body, HelpHostCall& call);
QByteArray EncodeHelpHostAnswer(bool bOk, const QString& message);
bool DecodeHelpHostAnswer(const QByteArray& body, bool& bOk, QString& message);
// The frame around a body, and a body taken off the front of buffer once it is there whole.
QByteArray FrameHelpHostMessage(const QByteArray& body);
enum class FrameStatus { Incomplete, Taken, TooLarge };
FrameStatus TakeHelpHostFrame(QByteArray& buffer, QByteArray& body);
