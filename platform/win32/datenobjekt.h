#pragma once

#include <string>
#include <vector>

struct IDataObject;

// What a drag from the Explorer or a mail program carries in its native data object: the file drop list, the file
// group descriptor of virtual files and each virtual file's contents (a stream, global memory, or the storage of a
// mail message).
namespace win32 {

// The full paths of the file drop list (CF_HDROP); false when the data has none.
bool DateilisteLesen(IDataObject* daten, std::vector<std::wstring>& pfade);

// The bytes of a registered format held in global memory ("FileGroupDescriptorW"); false when the data has none.
bool FormatLesen(IDataObject* daten, const wchar_t* format, std::string& bytes);

// The fields of a dragged mail message that the program shows.
struct Mailangaben
{
    bool istMail = false;
    std::wstring von, antwortAn, betreff, text;
};

enum class Inhalt { Geschrieben, KeineNachricht, Fehler };

// Writes the contents of the virtual file `index` as the new file `pfad`: streams and global memory byte for
// byte in 1 MiB blocks, a storage as a compound file when its message class begins with "IPM.Note" (its fields go
// to `mail`; a storage of another class gives KeineNachricht and no file). On Fehler `fehler` holds the Windows
// error code and no file is left behind.
Inhalt InhaltSchreiben(IDataObject* daten, long index, const std::wstring& pfad, Mailangaben& mail,
                       unsigned long& fehler);

} // namespace win32
