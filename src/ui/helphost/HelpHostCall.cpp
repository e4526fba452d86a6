/*
 * Translates help requests into calls, calls into methods of the target, and calls and answers
 * into bytes and back. HelpHostCallsFor works on the caller's side and DispatchHelpHostCall on the
 * viewer's; the method name is the key that joins them. For the socket, a message is first encoded
 * as a body that starts with a magic number and then framed with its length; the receiver takes
 * the frame off its buffer and decodes the body. The order in which fields are written must equal
 * the order in which they are read.
 */
#include "ui/helphost/HelpHostCall.h"

#include "core/app/HelpViewerLaunch.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Changes whenever the body's form does, so that viewers of two versions do not misread
// each other.
constexpr quint32 kCallMagic = 0x54374831; // "T7H1"

// A body begins with the magic; the reader past it, or false for a body of another kind.
bool OpenBody(QDataStream& in)
{
    // Both ends fix the same stream version, so programs built with different Qt releases encode
    // strings alike.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 nMagic = 0;
    in >> nMagic;
    return nMagic == kCallMagic;
}

QDataStream& StartBody(QDataStream& out)
{
    out.setVersion(QDataStream::Qt_6_0);
    return out << kCallMagic;
}

// An empty name stays empty and is not turned into a path, because HelpHostCallsFor tests for an
// empty file below.
QString Absolute(const std::string& strFile)
{
    return strFile.empty() ? QString() : QString::fromStdString(FullPath(strFile));
}

} // namespace

QList<HelpHostCall> HelpHostCallsFor(const HelpRequest& request)
{
    const QString file = Absolute(request.strFile);
    const QString text = QString::fromStdString(request.strText);
    switch (request.kind) {
    case HelpRequestKind::Start:
        // A start without a subject becomes a search for no words, which needs neither a file nor
        // a topic.
        return { { QStringLiteral("DisplaySearch"), {}, {}, 0 } };
    case HelpRequestKind::Topic:
        return { { QStringLiteral("DisplayTopic"), file, QString::fromStdString(request.strTopic), 0 } };
    case HelpRequestKind::Context:
        return { { QStringLiteral("HelpContext"), file, {}, request.nContextId } };
    case HelpRequestKind::Keyword:
        return { { QStringLiteral("KeywordLookup"), file, text, 0 } };
    case HelpRequestKind::Index:
        return { { QStringLiteral("DisplayIndex"), file, text, 0 } };
    case HelpRequestKind::Search: {
        QList<HelpHostCall> calls;
        // A search with a file gives two calls, DisplayTopic and then DisplaySearch; without one
        // only the search remains. The order matters, since a sender stops at the first call that
        // is refused.
        if (!file.isEmpty())
            calls.append({ QStringLiteral("DisplayTopic"), file, QString::fromStdString(request.strTopic), 0 });
        calls.append({ QStringLiteral("DisplaySearch"), {}, text, 0 });
        return calls;
    }
    case HelpRequestKind::CloseAll:
        return { { QStringLiteral("CloseAll"), {}, {}, 0 } };
    }
    return {};
}

// The comparison is exact and case-sensitive. Fields a method does not use are ignored, such as
// file for DisplaySearch.
bool DispatchHelpHostCall(IHelpHostTarget& target, const HelpHostCall& call, QString& message)
{
    if (call.method == QLatin1String("DisplayTopic"))
        return target.DisplayTopic(call.file, call.text, message);
    if (call.method == QLatin1String("HelpContext"))
        return target.HelpContext(call.file, call.nId, message);
    if (call.method == QLatin1String("KeywordLookup"))
        return target.KeywordLookup(call.file, call.text, message);
    if (call.method == QLatin1String("DisplayIndex"))
        return target.DisplayIndex(call.file, call.text, message);
    if (call.method == QLatin1String("DisplaySearch"))
        return target.DisplaySearch(call.text, message);
    if (call.method == QLatin1String("CloseAll"))
        return target.CloseAll(message);
    message = QStringLiteral("The help viewer knows no call %1.").arg(call.method);
    return false;
}

QByteArray EncodeHelpHostCall(const HelpHostCall& call)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    StartBody(out) << call.method << call.file << call.text << call.nId;
    return body;
}

bool DecodeHelpHostCall(const QByteArray& body, HelpHostCall& call)
{
    QDataStream in(body);
    if (!OpenBody(in))
        return false;
    in >> call.method >> call.file >> call.text >> call.nId;
    // Requiring the end of the body refuses one with extra bytes as well as one cut short. On
    // false, call may be partly filled and must not be used.
    return in.status() == QDataStream::Ok && in.atEnd();
}

QByteArray EncodeHelpHostAnswer(bool bOk, const QString& message)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    StartBody(out) << bOk << message;
    return body;
}

bool DecodeHelpHostAnswer(const QByteArray& body, bool& bOk, QString& message)
{
    QDataStream in(body);
    if (!OpenBody(in))
        return false;
    in >> bOk >> message;
    // As with calls, a false result may leave bOk and message already changed.
    return in.status() == QDataStream::Ok && in.atEnd();
}

QByteArray FrameHelpHostMessage(const QByteArray& body)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // QDataStream writes the length big-endian by default: a body of 5 bytes gives 00 00 00 05 and
    // then the body, 9 bytes in all. The length does not count its own 4 bytes.
    out << static_cast<quint32>(body.size());
    return frame + body;
}

// Only Taken changes buffer and body, so after Incomplete the caller can append more bytes and try
// again.
FrameStatus TakeHelpHostFrame(QByteArray& buffer, QByteArray& body)
{
    if (buffer.size() < 4)
        return FrameStatus::Incomplete;
    quint32 nLength = 0;
    QDataStream in(buffer.left(4));
    in >> nLength;
    // Judged from the length alone, before the body has come, so a receiver does not collect more
    // than 1 MiB for one frame. Exactly 1 MiB is still accepted.
    if (nLength > kMaxHelpHostFrame)
        return FrameStatus::TooLarge;
    if (static_cast<quint64>(buffer.size()) < 4 + static_cast<quint64>(nLength))
        return FrameStatus::Incomplete;
    body = buffer.mid(4, static_cast<qsizetype>(nLength));
    // What follows the frame stays for the next call: from 12 bytes with a length of 5, body gets
    // bytes 4 to 8 and 3 bytes remain.
    buffer.remove(0, 4 + static_cast<qsizetype>(nLength));
    return FrameStatus::Taken;
}
