#!/usr/bin/python3
"""Checks that the 32-bit deliverables are what they claim to be: PE32 for i386, GUI
subsystem, Windows XP (5.01) as the minimum, terminal-server aware, the manifest and
resources they need, imports only of DLLs that Windows loads from its own folder alone
(none of which Windows XP lacks), and, by the link map beside each program, no test hook
among the system's own code.

    check_deliverables.py BUILD_DIR      (the i686 build tree)
"""
import os
import re
import struct
import sys

import pefile

# A DLL that a program imports is looked for in the program's own folder first, before any
# of its code can restrict the search, unless Windows counts it among its known DLLs, which
# it loads from the system folder alone. The DLLs the programs may import, each a known DLL
# of Windows 7 and later (the KnownDLLs key), with what holds for it on Windows XP. A DLL
# that is not here has to be looked at for both before it is added.
KNOWN_DLLS = {
    'kernel32.dll': 'listed',
    'user32.dll': 'listed',
    'advapi32.dll': 'listed',
    'shell32.dll': 'listed',
    'ole32.dll': 'listed',
    'oleaut32.dll': 'listed',
    # Not listed on XP, but imported by listed DLLs (ole32, shell32), which XP serves
    # their imports with from the system folder.
    'msvcrt.dll': 'imported by listed DLLs',
    'shlwapi.dll': 'imported by shell32.dll',
    # In every process before the program is, and never looked for.
    'ntdll.dll': 'loaded first',
}
# Known on Windows 7 and later, but on Windows XP neither listed nor loaded for a listed
# DLL: the programs take it from the system folder by full path when they need it.
SEARCHED_ON_XP = {'psapi.dll'}

# Functions that Windows XP's system DLLs do not export, but that a toolchain or a
# careless call can pull in.
POST_XP = re.compile(r'^(GetTickCount64|InitializeSRWLock|AcquireSRWLock\w*|ReleaseSRWLock\w*|'
                     r'\w*ConditionVariable\w*|InitOnce\w*|Fls(Alloc|Free|GetValue|SetValue)|'
                     r'K32\w+|CreateSymbolicLink\w*|GetFinalPathNameByHandle\w*|RegDeleteTree\w*|'
                     r'RegGetValue\w*|RegDeleteKeyEx\w*|SHGetKnownFolderPath|TaskDialog\w*|'
                     r'\w+Ex2|GetErrorMode|SetThreadErrorMode|CreateEventEx\w|'
                     r'GetLocaleInfoEx|LCIDToLocaleName|LocaleNameToLCID|CompareStringEx)$')

# Icon images as (pixels square, bits per pixel).
LAUNCHER_ICON = sorted([(16, 4), (32, 4), (16, 8), (32, 8), (48, 8), (16, 32), (32, 32), (48, 32)])

# For each program: texts its manifest must hold, its icon groups (with the images each
# must hold, or None where any will do) and whether it carries the version block.
PROGRAMS = {
    'Setup.exe': {'manifest': [b'requireAdministrator', b'uiAccess="false"', b'>true<'],
                  'icons': {128: None}, 'version': True},
    'Launcher.exe': {'manifest': [b'asInvoker', b'uiAccess="false"'],
                     'icons': {107: LAUNCHER_ICON, 108: LAUNCHER_ICON}, 'version': False},
}

# DllCharacteristics: the program works with the real Windows folder on a Remote Desktop host.
TERMINAL_SERVER_AWARE = 0x8000

# The program that each deliverable's own code must be seen in, as a sign that the link
# map was read right.
OWN_CODE = {'Setup.exe': 'DisableLogonStartupThread', 'Launcher.exe': 'wWinMain'}

failures = []


def fail(program, text):
    failures.append(f'{program}: {text}')


def resources(pe, type_id):
    if not hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        return {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            found = {}
            for res in entry.directory.entries:
                lang = res.directory.entries[0]
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found[res.id] = data
            return found
    return {}


def icon_group_images(name, group, directory, images):
    """The (size, bits) of each image that an icon group lists, as its images say."""
    _, _, count = struct.unpack_from('<HHH', directory, 0)
    found = []
    for i in range(count):
        width, height, _, _, _, bits, _, image_id = struct.unpack_from('<BBBBHHIH', directory,
                                                                       6 + 14 * i)
        image = images.get(image_id)
        if image is None:
            fail(name, f'icon group {group} lists image {image_id}, which is missing')
            continue
        # The image is a DIB whose height counts the colour and mask rows together.
        _, dib_width, dib_height, _, dib_bits = struct.unpack_from('<IiiHH', image, 0)
        if (dib_width, dib_height, dib_bits) != (width or 256, 2 * (height or 256), bits):
            fail(name, f'icon group {group}: image {image_id} is not what the group says')
        found.append((dib_width, dib_bits))
    return found


def own_symbols(map_path):
    """Section and symbol names that the program's own objects (not the toolchain's, which
    the map names by absolute path) put into the program, from a GNU ld link map."""
    names = set()
    kept = False
    pending = None  # a section name whose input file follows on the next line
    ours = False
    with open(map_path, encoding='utf-8', errors='replace') as lines:
        for line in lines:
            line = line.rstrip('\n')
            if line.startswith('Linker script and memory map'):
                kept = True
                continue
            if not kept:
                continue
            section = re.match(r'^ (\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+(\S.*)$', line)
            alone = re.match(r'^ (\S+)$', line)
            placed = re.match(r'^\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+(\S.*)$', line)
            symbol = re.match(r'^\s+0x[0-9a-f]+\s+(\S.*)$', line)
            if section:
                ours = not section.group(2).startswith('/')
                if ours:
                    names.add(section.group(1))
            elif alone:
                pending = alone.group(1)
            elif placed:
                ours = not placed.group(1).startswith('/')
                if ours and pending:
                    names.add(pending)
                pending = None
            elif symbol and ours:
                names.add(symbol.group(1))
    return names


def check_own_code(path, name):
    map_path = os.path.splitext(path)[0] + '.map'
    if not os.path.exists(map_path):
        fail(name, f'no link map {map_path}')
        return
    names = own_symbols(map_path)
    if not any(OWN_CODE[name] in n for n in names):
        fail(name, f'the link map does not show {OWN_CODE[name]}; cannot tell what went in')
    for hook in sorted(n for n in names if 'hook' in n.lower()):
        fail(name, f'ships a test hook: {hook}')


def check(path, name, wants):
    pe = pefile.PE(path)
    if pe.FILE_HEADER.Machine != 0x14c or pe.OPTIONAL_HEADER.Magic != 0x10b:
        fail(name, 'not a PE32 program for i386')
    oh = pe.OPTIONAL_HEADER
    if oh.Subsystem != 2:
        fail(name, f'subsystem {oh.Subsystem}, not Windows GUI')
    if (oh.MajorSubsystemVersion, oh.MinorSubsystemVersion) != (5, 1):
        fail(name, 'subsystem version is not 5.01')
    if (oh.MajorOperatingSystemVersion, oh.MinorOperatingSystemVersion) != (5, 1):
        fail(name, 'OS version is not 5.01')
    if not oh.DllCharacteristics & TERMINAL_SERVER_AWARE:
        fail(name, 'not marked terminal-server aware')
    for imp in getattr(pe, 'DIRECTORY_ENTRY_IMPORT', []):
        dll = imp.dll.decode().lower()
        if dll in SEARCHED_ON_XP:
            fail(name, f'imports {dll}, which Windows XP would look for beside the program first')
        elif dll not in KNOWN_DLLS:
            fail(name, f'imports {dll}, which is not among the known DLLs it may import')
        for sym in imp.imports:
            if sym.name and POST_XP.match(sym.name.decode()):
                fail(name, f'imports {sym.name.decode()} from {dll}, which Windows XP lacks')
    manifest = resources(pe, 24).get(1)
    if manifest is None:
        fail(name, 'no manifest')
    else:
        for text in wants['manifest']:
            if text not in manifest:
                fail(name, f'manifest lacks {text.decode()}')
    groups = resources(pe, 14)
    images = resources(pe, 3)
    for group, expected in wants['icons'].items():
        if group not in groups:
            fail(name, f'no icon group {group}')
        elif expected is not None:
            found = icon_group_images(name, group, groups[group], images)
            if sorted(found) != expected:
                fail(name, f'icon group {group} holds {sorted(found)}, not {expected}')
    if wants['version']:
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
        info = {}
        for fileinfo in getattr(pe, 'FileInfo', [[]])[0]:
            for table in getattr(fileinfo, 'StringTable', []):
                if table.LangID.lower() != b'040904b0':
                    fail(name, f'string table {table.LangID} is not 0409/1200')
                info.update({k.decode(): v.decode() for k, v in table.entries.items()})
        expected = {'FileDescription': 'Installer Application', 'FileVersion': '1, 0, 0, 10',
                    'InternalName': 'Setup', 'OriginalFilename': 'Setup.exe',
                    'ProductVersion': '1, 0, 0, 10'}
        for key, value in expected.items():
            if info.get(key) != value:
                fail(name, f'version string {key} is {info.get(key)!r}, not {value!r}')
        fixed = pe.VS_FIXEDFILEINFO[0]
        if (fixed.FileVersionMS, fixed.FileVersionLS) != (0x10000, 10) or \
           (fixed.ProductVersionMS, fixed.ProductVersionLS) != (0x10000, 10):
            fail(name, 'fixed file or product version is not 1.0.0.10')
        if (fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType) != (0x3F, 0, 4, 1):
            fail(name, 'fixed version flags, OS or type are not as they should be')


def list_imports(path, name):
    pe = pefile.PE(path)
    dlls = sorted(imp.dll.decode().lower() for imp in getattr(pe, 'DIRECTORY_ENTRY_IMPORT', []))
    print(f'{name} imports: {", ".join(dlls)}')


def main():
    build = sys.argv[1]
    checked = 0
    for name, wants in PROGRAMS.items():
        sub = 'setup' if name == 'Setup.exe' else 'launcher'
        path = os.path.join(build, sub, name)
        if not os.path.exists(path):
            fail(name, f'{path} was not built')
            continue
        list_imports(path, name)
        check(path, name, wants)
        check_own_code(path, name)
        checked += 1
    for line in failures:
        print('FAIL', line)
    print(f'{checked} deliverables checked, {len(failures)} problems')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
