; The Windows installer of OrvoVedidizOredevodur, built by tools/package.sh with Debian's
; makensis:
;   makensis -DVERSION=1.0.0 -DSTAGE=<staged files> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds the files to install (the VST3 bundles, LICENSE.txt, THIRD_PARTY_NOTICES.txt,
; the guide, PlugIn.ico) and files.nsh, which package.sh writes from its list of bundles: the
; File, Delete and RMDir lines of every file, so that the uninstaller removes exactly what the
; installer wrote, and their size.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; Installed files carry the time of installation, not of the build: the installer's bytes do
; not depend on when the files were made.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "OrvoVedidizOredevodur"
!define PUBLISHER "Orvo Audio"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "WordFunc.nsh"

!define MUI_ICON "${STAGE}/PlugIn.ico"
!define MUI_UNICON "${STAGE}/PlugIn.ico"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!include "${STAGE}/files.nsh"

Var vst3Folder
Var createdVst3Folder

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; An installed version newer than this one stays: installing over it would go back.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} "$0" "${VERSION}" $1
    ${If} $1 == 1
      MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} $0 is installed, which is newer than ${VERSION}." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Install"
  SetRegView 64
  StrCpy $vst3Folder "$COMMONFILES64\VST3"

  ; An earlier or equal version is removed first, by its own uninstaller, so that no file of it
  ; stays behind; whether it created the VST3 folder is kept.
  ReadRegStr $createdVst3Folder HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  ${IfNot} ${FileExists} "$vst3Folder\*.*"
    CreateDirectory "$vst3Folder"
    StrCpy $createdVst3Folder 1
  ${EndIf}
  ${If} $createdVst3Folder != 1
    StrCpy $createdVst3Folder 0
  ${EndIf}

  !insertmacro InstallFiles

  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; Apps & features, in the 64-bit view of the registry.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\PlugIn.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://orvo-audio.example"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder" "$createdVst3Folder"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  StrCpy $vst3Folder "$COMMONFILES64\VST3"
  ReadRegStr $createdVst3Folder HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"

  !insertmacro UninstallFiles

  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${PUBLISHER}"
  ; The VST3 folder only when this installer made it and nothing else is in it.
  ${If} $createdVst3Folder == 1
    RMDir "$vst3Folder"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
