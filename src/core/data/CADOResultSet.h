#pragma once

// The recordset object behind CADORecordset: a static, fully read result with a known
// row count and a current row.

#include "core/data/IDatabaseEngine.h"

#include <cstddef>
#include <cstdint>

class CADOResultSet final
{
public:
    void Open(EngineResult result)
    {
        m_result = std::move(result);
        m_nCurrent = 0;
        m_bOpen = true;
    }
    void Close()
    {
        m_result = EngineResult {};
        m_nCurrent = 0;
        m_bOpen = false;
    }
    bool IsOpen() const { return m_bOpen; }

    std::int32_t GetRecordCount() const { return static_cast<std::int32_t>(m_result.rows.size()); }
    bool IsEOF() const { return m_nCurrent >= m_result.rows.size(); }
    void MoveFirst() { m_nCurrent = 0; }
    void MoveNext()
    {
        if (!IsEOF())
            ++m_nCurrent;
    }
    std::size_t GetFieldCount() const { return m_result.columns.size(); }
    // The field of the current row, or nullptr past the end or the last column.
    const EngineField* GetField(std::size_t nPosition) const
    {
        if (IsEOF() || nPosition >= m_result.rows[m_nCurrent].size())
            return nullptr;
        return &m_result.rows[m_nCurrent][nPosition];
    }

private:
    EngineResult m_result;
    std::size_t m_nCurrent = 0;
    bool m_bOpen = false;
};
