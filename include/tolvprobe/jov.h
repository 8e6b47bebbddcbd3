/* The printer plug-in's C interface: the records handed between a host and
 * libtolvprobe.so. Every field has a fixed width and offset, so a host
 * written in C, or in any language that can lay out a C struct, shares the
 * layout exactly.
 *
 * Texts are NUL-terminated byte strings in fixed arrays. A text from the
 * printer that is longer than its field is cut: the field keeps its first
 * (width - 1) bytes and the terminating NUL. Texts the host writes into a
 * record (JOVUSMSettings) must end within their fields. */
#ifndef TOLVPROBE_JOV_H
#define TOLVPROBE_JOV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* SNMPv3 user-based security settings. The version passed beside it
 * chooses SNMPv3 (2); every other version means community SNMPv1. */
typedef struct JOVUSMSettings {
    char securityName[64];    /* user name */
    int32_t securityLevel;    /* 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv */
    int32_t authProtocol;     /* 0 none, 1 HMAC-MD5, 2 HMAC-SHA1 */
    int32_t privProtocol;     /* 0 none, 1 DES, 2 AES-128 */
    char authPassphrase[64];
    char privPassphrase[64];
    char contextName[512];
} JOVUSMSettings;

#ifdef __cplusplus
}
#define TOLVPROBE_STATIC_ASSERT static_assert
#else
#define TOLVPROBE_STATIC_ASSERT _Static_assert
#endif

TOLVPROBE_STATIC_ASSERT(sizeof(JOVUSMSettings) == 716, "JOVUSMSettings is 716 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, securityName) == 0, "securityName at 0");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, securityLevel) == 64, "securityLevel at 64");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, authProtocol) == 68, "authProtocol at 68");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, privProtocol) == 72, "privProtocol at 72");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, authPassphrase) == 76, "authPassphrase at 76");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, privPassphrase) == 140, "privPassphrase at 140");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, contextName) == 204, "contextName at 204");

#endif /* TOLVPROBE_JOV_H */
