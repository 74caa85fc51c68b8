#include "engine/FilePermissions.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The extended attributes that decide who may open a file.
constexpr const char* PERMISSION_ATTRIBUTES[] = {
    "system.posix_acl_access", // the POSIX access ACL
    "system.nfs4_acl",         // the ACL of a file on NFS version 4
    "security.selinux",        // the labels that mandatory access control
    "security.SMACK64",        // decides by
};

constexpr const char* DEFAULT_ACL = "system.posix_acl_default";
constexpr const char* ACCESS_ACL = "system.posix_acl_access";

// An ACL as the system stores it in an attribute: a 32-bit version, then
// entries of a 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
constexpr uint32_t ACL_VERSION = 2;
constexpr size_t ACL_HEADER_SIZE = 4;
constexpr size_t ACL_ENTRY_SIZE = 8;
constexpr uint16_t ACL_USER_OBJ = 0x01;
constexpr uint16_t ACL_USER = 0x02;
constexpr uint16_t ACL_GROUP_OBJ = 0x04;
constexpr uint16_t ACL_GROUP = 0x08;
constexpr uint16_t ACL_MASK = 0x10;
constexpr uint16_t ACL_OTHER = 0x20;

// What a new file is made with before the folder's rules take their part.
constexpr mode_t CREATE_MODE = 0666;

uint16_t Get16(const std::string& strData, size_t nAt)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(strData[nAt])
                                 | static_cast<unsigned char>(strData[nAt + 1]) << 8);
}

void Put16(std::string& strData, size_t nAt, uint16_t nValue)
{
    strData[nAt] = static_cast<char>(nValue & 0xFF);
    strData[nAt + 1] = static_cast<char>(nValue >> 8);
}

uint32_t Get32(const std::string& strData, size_t nAt)
{
    return static_cast<uint32_t>(Get16(strData, nAt)) | static_cast<uint32_t>(Get16(strData, nAt + 2)) << 16;
}

// The process's umask. It is read from /proc, as setting it to learn it would
// change it for other threads for a moment; set only where /proc is not.
mode_t Umask()
{
    std::ifstream status("/proc/self/status");
    for (std::string strLine; std::getline(status, strLine);) {
        if (strLine.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(strLine.c_str() + 6, nullptr, 8)) & 0777;
    }
    const mode_t nMask = umask(022);
    umask(nMask);
    return nMask;
}

// An attribute's value, read by fgetxattr or getxattr; nullopt where the
// file has none or its file system keeps no such attribute. False where it
// cannot be read.
template <typename FGet>
bool ReadAttribute(FGet get, std::optional<std::string>& value)
{
    value.reset();
    for (int nTry = 0; nTry < 8; ++nTry) {
        const ssize_t nSize = get(nullptr, 0);
        if (nSize < 0)
            return errno == ENODATA || errno == ENOTSUP;
        std::string strValue(static_cast<size_t>(nSize), '\0');
        const ssize_t nRead = get(strValue.data(), strValue.size());
        if (nRead >= 0) {
            strValue.resize(static_cast<size_t>(nRead));
            value = std::move(strValue);
            return true;
        }
        // It grew between the two calls: ask its size again.
        if (errno != ERANGE)
            return errno == ENODATA || errno == ENOTSUP;
    }
    return false;
}

bool ReadAttribute(int nFd, const char* pszName, std::optional<std::string>& value)
{
    return ReadAttribute([&](void* pData, size_t nSize) { return fgetxattr(nFd, pszName, pData, nSize); }, value);
}

// Gives the file at nFd the attribute as value holds it, or none.
bool WriteAttribute(int nFd, const char* pszName, const std::optional<std::string>& value)
{
    if (value)
        return fsetxattr(nFd, pszName, value->data(), value->size(), 0) == 0;
    return fremovexattr(nFd, pszName) == 0 || errno == ENODATA || errno == ENOTSUP;
}

} // namespace

CNewFileMode NewFileMode(const std::string& strFolder)
{
    std::optional<std::string> acl;
    const bool bRead = ReadAttribute(
        [&](void* pData, size_t nSize) { return getxattr(strFolder.c_str(), DEFAULT_ACL, pData, nSize); }, acl);
    if (!bRead || !acl || acl->size() < ACL_HEADER_SIZE || (acl->size() - ACL_HEADER_SIZE) % ACL_ENTRY_SIZE != 0
        || Get32(*acl, 0) != ACL_VERSION)
        return {CREATE_MODE & ~Umask(), {}};

    // The folder's default ACL decides and the umask has no part: the file's
    // owner, group class and others get what the default ACL gives them,
    // and never more than the mode it is made with. The group class is the
    // mask where there is one, else the owning group.
    std::string strAcl = std::move(*acl);
    size_t nGroupClass = 0;
    bool bNamesMore = false; // users or groups by name, or a mask: not a mode alone
    mode_t nMode = CREATE_MODE;
    for (size_t nAt = ACL_HEADER_SIZE; nAt < strAcl.size(); nAt += ACL_ENTRY_SIZE) {
        const uint16_t nPerm = Get16(strAcl, nAt + 2);
        switch (Get16(strAcl, nAt)) {
        case ACL_USER_OBJ:
            Put16(strAcl, nAt + 2, static_cast<uint16_t>(nPerm & (CREATE_MODE >> 6)));
            nMode &= static_cast<mode_t>(((nPerm & 7u) << 6) | ~S_IRWXU);
            break;
        case ACL_OTHER:
            Put16(strAcl, nAt + 2, static_cast<uint16_t>(nPerm & (CREATE_MODE & 7)));
            nMode &= static_cast<mode_t>((nPerm & 7u) | ~S_IRWXO);
            break;
        case ACL_GROUP_OBJ:
            if (nGroupClass == 0)
                nGroupClass = nAt;
            break;
        case ACL_MASK:
            nGroupClass = nAt;
            bNamesMore = true;
            break;
        case ACL_USER:
        case ACL_GROUP:
            bNamesMore = true;
            break;
        default:
            return {CREATE_MODE & ~Umask(), {}};
        }
    }
    if (nGroupClass != 0) {
        const uint16_t nPerm = Get16(strAcl, nGroupClass + 2);
        Put16(strAcl, nGroupClass + 2, static_cast<uint16_t>(nPerm & ((CREATE_MODE >> 3) & 7)));
        nMode &= static_cast<mode_t>(((nPerm & 7u) << 3) | ~S_IRWXG);
    }
    return {nMode, bNamesMore ? strAcl : std::string()};
}

bool GiveNewFileMode(int nFd, const CNewFileMode& mode)
{
    // The ACL first: until the mode is set, what it gives is what the file
    // is to have, never more.
    const std::optional<std::string> acl =
        mode.strAccessAcl.empty() ? std::nullopt : std::optional<std::string>(mode.strAccessAcl);
    return WriteAttribute(nFd, ACCESS_ACL, acl) && fchmod(nFd, mode.nMode) == 0;
}

bool CopyPermissions(int nFromFd, int nToFd)
{
    // The owner first: giving a file away clears its set-user-id bit, which
    // the mode then gives back. The mode last, so that at no step may anyone
    // open the file who may not open the one it replaces.
    struct stat from {};
    if (fstat(nFromFd, &from) != 0 || fchown(nToFd, from.st_uid, from.st_gid) != 0)
        return false;
    for (const char* pszName : PERMISSION_ATTRIBUTES) {
        std::optional<std::string> fromValue;
        std::optional<std::string> toValue;
        if (!ReadAttribute(nFromFd, pszName, fromValue) || !ReadAttribute(nToFd, pszName, toValue))
            return false;
        if (fromValue == toValue)
            continue;
        // Read back: a file system may take an attribute and keep another.
        if (!WriteAttribute(nToFd, pszName, fromValue) || !ReadAttribute(nToFd, pszName, toValue)
            || fromValue != toValue)
            return false;
    }
    struct stat to {};
    return fchmod(nToFd, from.st_mode & 07777) == 0 && fstat(nToFd, &to) == 0 && to.st_uid == from.st_uid
        && to.st_gid == from.st_gid && (to.st_mode & 07777) == (from.st_mode & 07777);
}
