#pragma once

// A stand-in for the viewer's window behind the help host.

#include "ui/helphost/HelpHostCall.h"

#include <QStringList>

// Answers every call by saying what it got; a file named "bad" fails.
class CFakeTarget final : public IHelpHostTarget
{
public:
    bool DisplayTopic(const QString& file, const QString& topic, QString& message) override
    {
        return Answer("DisplayTopic " + file + " " + topic, file, message);
    }
    bool HelpContext(const QString& file, quint32 nId, QString& message) override
    {
        return Answer("HelpContext " + file + " " + QString::number(nId), file, message);
    }
    bool KeywordLookup(const QString& file, const QString& keywords, QString& message) override
    {
        return Answer("KeywordLookup " + file + " " + keywords, file, message);
    }
    bool DisplayIndex(const QString& file, const QString& text, QString& message) override
    {
        return Answer("DisplayIndex " + file + " " + text, file, message);
    }
    bool DisplaySearch(const QString& words, QString& message) override
    {
        return Answer("DisplaySearch " + words, {}, message);
    }
    bool CloseAll(QString& message) override { return Answer("CloseAll", {}, message); }

    QStringList m_calls;

private:
    bool Answer(const QString& call, const QString& file, QString& message)
    {
        m_calls << call;
        message = call;
        return file != QLatin1String("/bad");
    }
};
