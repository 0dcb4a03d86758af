// Where the program may load DLLs from. An installer is usually started from the Downloads
// folder, where any file a web page dropped can sit under the name of a DLL that Windows or the
// shell loads on demand (for the folder browser, the shortcuts, the fonts). The program narrows
// its DLL search to the system folder before it does anything else.
#pragma once

namespace mv::win {

// Takes the program's own folder and the current folder out of the DLL search for every later
// load, leaving the system folder. Returns false where Windows cannot narrow the search (an old
// Windows 7 without its loader update): the current folder is still taken out there.
bool restrict_dll_search_to_system_folder();

}  // namespace mv::win
