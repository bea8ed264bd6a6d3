// Files on disk for the tests that open and save workbooks: a folder of the
// test's own under the temporary folder, removed with everything in it, and
// the bytes of a file read or written whole, and the workbooks of other
// programs in the shared fixtures.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The path of a workbook made by another program in the shared fixtures'
// xls folder; empty when the folder is absent (the tests that need it skip).
inline std::string SharedFixturePath(const char* name)
{
    std::string folder = CELLVANE_SHARED_FIXTURES "/xls";
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
    return folder + "/" + name;
}

// A new empty folder under the temporary folder; the destructor removes it
// with the files in it (read-only ones included).
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        WCHAR base[MAX_PATH], name[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        GetTempFileNameW(base, L"cvf", 0, name);
        DeleteFileW(name);
        CreateDirectoryW(name, NULL);
        folder = name;
    }
    ~TemporaryFolder() { RemoveFolder(folder); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The full path of a file of that name in the folder.
    std::wstring Path(const std::wstring& name) const { return folder + L"\\" + name; }
    const std::wstring& Folder() const { return folder; }

    // Removes the folder with its files and the folders below it.
    static void RemoveFolder(const std::wstring& path)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring inner = path + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveFolder(inner);
                } else {
                    SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(inner.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    // The names of the files and folders in it, "." and ".." left out.
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

private:
    std::wstring folder;
};

// The bytes of the file; empty when it cannot be read.
inline std::string ReadBytesOfFile(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, NULL) && read > 0) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

// Writes the bytes as the whole file: 1, or 0 when it could not be written.
inline int WriteBytesOfFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    int ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
    return CloseHandle(file) && ok;
}

// 1 when a file or folder of that path exists.
inline int PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
