// The extension's script read back by the main program's own script reader: the one thing
// the two share besides the command line.
#include "ShellExtTestSupport.h"
#include "files/SearchScript.h"

namespace ExtTest {

bool ReadScriptPairs(const std::wstring& file, std::vector<std::wstring>& pairs, int& searchItems, int& chained)
{
    CSearchScript script;
    script.LoadScript(nullptr, file.c_str());
    if (script.m_strFile.IsEmpty()) return false;
    pairs.clear();
    for (int i = 0; i < script.m_PathMasks.GetSize(); ++i) pairs.push_back(script.m_PathMasks[i].Str());
    searchItems = (int)script.m_Items.GetSize();
    chained = (int)script.m_ChainedScripts.GetSize();
    return true;
}

}  // namespace ExtTest
