/*
 * Answers the browser's requests for help pages out of a CHelpLibrary. requestStarted first sends
 * links that name another help file through Resolve and redirects to the result; what remains is
 * the start page, a redirect to a file's default topic, or an object read from the library.
 * Failures go through ReplyError, which sends a page where one can be seen and fails the request
 * otherwise. A job is to get one answer, so the code returns after giving it.
 */
#include "ui/helpview/CHelpSchemeHandler.h"

#include "core/helpview/CHelpLibrary.h"
#include "core/html/HelpLink.h"
#include "ui/helpview/CHelpRequestInterceptor.h"
#include "ui/helpview/HelpSchemes.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace {

// Objects whose failure is best shown as a page: pages, and paths without a type.
bool WantsPage(const std::string& strPath)
{
    // Only the part after the last slash counts, so the dot in /v1.2/intro does not pass for a
    // file type and the path still gets an error page.
    const auto slash = strPath.rfind('/');
    const std::string name = slash == std::string::npos ? strPath : strPath.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || MimeTypeForPath(name) == "text/html";
}

void ReplyBytes(QWebEngineUrlRequestJob* job, const std::string& strMimeType, const std::string& bytes)
{
    // The job owns the buffer, so it lives exactly as long as the job reads it.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(strMimeType), buffer);
}

void ReplyError(
    QWebEngineUrlRequestJob* job, const std::string& strPath, const std::string& strTitle, const std::string& strText)
{
    // HTML in place of a picture or a script would be of no use, so such requests fail.
    if (WantsPage(strPath))
        ReplyBytes(job, "text/html; charset=utf-8", ErrorPage(strTitle, strText));
    else
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

} // namespace

CHelpSchemeHandler::CHelpSchemeHandler(CHelpLibrary& library, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_library(library)
{
}

QUrl CHelpSchemeHandler::Resolve(const QUrl& url, const std::string& strFromHost, std::string& strError)
{
    const std::string fragment = url.fragment(QUrl::FullyDecoded).toStdString();
    if (url.scheme() == QLatin1String(kHelpScheme)) {
        const std::string path = HelpUrlPath(url);
        const auto separator = path.find("::");
        // An address without the separator is already final. requestStarted never passes one,
        // which keeps it from redirecting to the same address.
        if (separator == std::string::npos)
            return url;
        // "dir/other.chm::/p.htm" as a relative link resolved against a page of this file.
        const std::string file = path.substr(0, separator);
        std::string host;
        if (!m_library.OpenByName(file, url.host().toStdString(), host, strError))
            return {};
        // Adding 2 skips the separator itself: other.chm::/p.htm gives the file other.chm and the
        // topic /p.htm.
        return MakeHelpUrl(host, NormaliseChmPath(path.substr(separator + 2)), fragment);
    }
    const HelpLink link = ParseHelpLink(url.toString().toStdString());
    if (!link.bValid || link.strFile.empty()) {
        strError = "This link names no help file.";
        return {};
    }
    std::string host;
    // Links of other schemes do not carry the linking file's host, so it comes from strFromHost.
    if (!m_library.OpenByName(link.strFile, strFromHost, host, strError))
        return {};
    return MakeHelpUrl(host, NormaliseChmPath(link.strPath), link.strFragment);
}

void CHelpSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    const std::string path = HelpUrlPath(url);
    std::string strError;
    if (url.scheme() != QLatin1String(kHelpScheme) || path.find("::") != std::string::npos) {
        const QUrl target = Resolve(url, job->initiator().host().toStdString(), strError);
        if (target.isValid())
            job->redirect(target);
        else
            ReplyError(job, path, "Help file not found", strError);
        return;
    }

    const std::string host = url.host().toStdString();
    // Answered before the lookup, because the start page comes from the library and not from a
    // help file.
    if (host == kStartHost) {
        ReplyBytes(job, "text/html; charset=utf-8", m_library.StartPage());
        return;
    }
    const HelpFileDetails* details = m_library.Details(host);
    if (!details) {
        ReplyError(job, path, "Help file not open", "This address names no open help file.");
        return;
    }
    if (path.empty() || path == "/") {
        // Redirecting, rather than serving the topic here, makes its relative links resolve
        // against its own folder: /html/start.htm finds pic.png in /html. A default topic of /
        // counts as none, since it would lead back to this same address.
        if (details->strDefaultTopic.empty() || details->strDefaultTopic == "/")
            ReplyError(job, path, "No pages",
                "The help file " + details->strName + " has no pages that can be shown; it may be damaged.");
        else
            job->redirect(MakeHelpUrl(details->strHost, details->strDefaultTopic));
        return;
    }

    HelpObject object;
    // Must come from the request's headers, as the URL does not say what the page wants the object
    // for.
    const HelpDestination destination = CHelpRequestInterceptor::DestinationOf(job->requestHeaders());
    switch (m_library.Read(host, path, object, strError, destination)) {
    case ChmStatus::Ok:
        ReplyBytes(job, object.strMimeType, object.bytes);
        return;
    case ChmStatus::NotFound:
        ReplyError(job, path, "Topic not found",
            "The help file " + details->strName + " has no topic " + NormaliseChmPath(path) + ".");
        return;
    case ChmStatus::Damaged:
        ReplyError(job, path, "Damaged help file",
            "The help file " + details->strName + " is damaged and cannot be shown. " + strError);
        return;
    case ChmStatus::NotHelpFile:
    case ChmStatus::Failed:
        ReplyError(job, path, "Help file could not be read",
            "The help file " + details->strName + " could not be read: " + strError);
        return;
    }
}
