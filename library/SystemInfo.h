#pragma once

// What a program can learn about the system it runs on. This is Linux: the Windows version routines
// answer "unknown" (wvUnknown, not the NT family), which every version check lets pass; the BIOS date
// comes from the firmware table the kernel exposes, the MAC address from the network interfaces, and
// the running processes from /proc.

#include "RoutineContext.h"

#include <QString>

namespace zb {

bool IsOSNT();               // false: not a Windows system
TWinVersion GetWinVersion(); // wvUnknown: not a Windows system
// True when the running system is not later than MaxVers; otherwise shows the general component's
// information message naming ProgramAdi and returns false. An unknown system always passes.
bool ProgramOSControl(RoutineContext &Genel, TWinVersion MaxVers, const QString &ProgramAdi);
// The same check for a given running version (what ProgramOSControl does with GetWinVersion()).
bool ProgramOSControlFor(RoutineContext &Genel, TWinVersion Running, TWinVersion MaxVers,
                         const QString &ProgramAdi);
// The BIOS date as the firmware gives it ("MM/DD/YYYY"), from /sys/class/dmi/id/bios_date; empty text
// when it cannot be read. The folder can be given for tests.
QString BiosDate(const QString &dmiFolder = QStringLiteral("/sys/class/dmi/id"));
// The hardware address of the first network interface that has one (loopback skipped), in Qt's form
// "AA:BB:CC:DD:EE:FF"; empty text when there is none.
QString GetMACAddress();
// The number of running processes whose program file name (without its folder) is ExeName, letters
// compared without regard to case; 0 for an empty name. The process folder can be given for tests.
int CalisanProgramSay(const QString &ExeName, const QString &procFolder = QStringLiteral("/proc"));
// Copies of this program in other remote-desktop sessions of a terminal server: there is no such
// server here, so 0.
int GetTerServExeCount();

} // namespace zb
