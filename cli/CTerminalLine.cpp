#include "CTerminalLine.h"

#include "TerminalText.h"

CTerminalLine::CTerminalLine(std::ostream& out)
    : m_out(out)
{
}

void CTerminalLine::Draw(std::string text)
{
    // A status from the server or a file name from the disk: a control in it would move
    // the cursor off the line that is rewritten, or worse.
    text = TerminalSafe(text);
    if (m_nWidth > 1 && text.size() >= m_nWidth) {
        // The cut does not split a UTF-8 character.
        std::size_t cut = m_nWidth - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    const std::size_t length = text.size();
    if (length < m_nLength)
        text.append(m_nLength - length, ' ');
    m_nLength = length;
    m_out << '\r' << text << std::flush;
    m_bOpen = true;
}

void CTerminalLine::End()
{
    if (!m_bOpen)
        return;
    m_out << '\n' << std::flush;
    m_bOpen = false;
    m_nLength = 0;
}

void CTerminalLine::Clear()
{
    if (!m_bOpen)
        return;
    m_out << '\r' << std::string(m_nLength, ' ') << '\r' << std::flush;
    m_bOpen = false;
    m_nLength = 0;
}
