; The Windows installer of OrvoVedidizOredevodur, built by tools/package.sh with Debian's
; makensis:
;   makensis -DVERSION=1.0.1 -DSTAGE=<staged files> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds the files to install (the VST3 bundles, the CLAP file, LICENSE.txt,
; THIRD_PARTY_NOTICES.txt, the guide, PlugIn.ico) and files.nsh, which package.sh writes from its list of bundles: the
; File, Delete and RMDir lines of every file, so that the uninstaller removes exactly what the
; installer wrote, the same list as CheckFile lines, and their size.
;
; A host that has a plug-in loaded keeps its DLL from being written or deleted (and a program
; that opened a file without sharing it keeps that one). Neither the installer nor the
; uninstaller changes anything before it has checked that it can write and delete every file it
; replaces or removes: if one is held, the interactive one names it and asks for the host to be
; closed (Retry, Cancel), the silent one ends with exit code 3. Exit codes:
;   0  installed, or removed
;   1  cancelled by the user
;   2  not installed: a newer version is installed, or Windows is not 64-bit
;   3  a file to replace or remove is held open by a program; nothing was changed
;   4  the installed version's uninstaller could not be run; nothing was changed
;   5  a file could not be written or removed after all (a program opened it after the
;      check): the installation is incomplete, but registered in Apps & features with its
;      uninstaller; running the installer or the uninstaller again completes it
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; Installed files carry the time of installation, not of the build: the installer's bytes do
; not depend on when the files were made.
SetDateSave off
; A file that cannot be written stops the installation instead of being skipped.
AllowSkipFiles off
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
; Shown if a file cannot be written after all (a host loaded the plug-in after the check).
LangString ^FileError_NoIgnore ${LANG_ENGLISH} "Cannot write$\r$\n$\r$\n$0$\r$\n$\r$\nClose every program that has the plug-in loaded (your DAW or other plug-in host), then click Retry, or Cancel to stop the installation."

!include "${STAGE}/files.nsh"

Var vst3Folder
Var createdVst3Folder
Var clapFolder
Var createdClapFolder
Var heldFile ; the first file found that cannot be written, empty when there is none
Var existingOnly ; 1: CheckFile finds any file that exists (one the uninstaller did not remove)
Var oldVersion ; the installed version's folder, empty when none is installed

; Sets $heldFile to FILE when FILE exists and this process cannot open it for writing and
; deletion without sharing it, as replacing or removing it needs. A DLL a host has loaded cannot
; be opened for writing (though it can be renamed); a file another program holds open without
; sharing its writing and deletion cannot be opened either.
!define GENERIC_WRITE_AND_DELETE 0x40010000
!define OPEN_EXISTING 3
!macro CheckFile FILE
  ${If} $heldFile == ""
  ${AndIf} ${FileExists} "${FILE}"
    ${If} $existingOnly == 1
      StrCpy $heldFile "${FILE}"
    ${Else}
      StrCpy $R8 "${FILE}"
      System::Call "kernel32::CreateFileW(w r18, i ${GENERIC_WRITE_AND_DELETE}, i 0, p 0, \
        i ${OPEN_EXISTING}, i 0, p 0) p .r19"
      ${If} $R9 == -1
        StrCpy $heldFile "${FILE}"
      ${Else}
        System::Call "kernel32::CloseHandle(p r19)"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Returns only once every file FindHeldFile checks can be written: while one cannot, asks for
; the host to be closed (Retry), and ends with exit code 3 on Cancel and in a silent run.
!macro WaitForHeldFiles UN TEXT
  ${Do}
    Call ${UN}FindHeldFile
    ${If} $heldFile == ""
      ${ExitDo}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$heldFile$\n$\nis in use by \
        a program. Close every program that has the plug-in loaded (your DAW or other plug-in \
        host), then click Retry.$\n$\n${TEXT}" /SD IDCANCEL IDRETRY`
      DetailPrint "In use: $heldFile"
      SetErrorLevel 3
      Abort
    ${EndIf}
  ${Loop}
!macroend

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

; The files the installation replaces or removes: those it writes, in the VST3 and CLAP folders
; and in $INSTDIR, and those of the installed version, in its own folder.
Function FindHeldFile
  StrCpy $heldFile ""
  !insertmacro CheckFiles
  ${If} $oldVersion != ""
    !insertmacro CheckFile "$oldVersion\Uninstall.exe"
    ${If} $oldVersion != $INSTDIR
      StrCpy $R7 $INSTDIR
      StrCpy $INSTDIR $oldVersion
      !insertmacro CheckFiles
      StrCpy $INSTDIR $R7
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Install"
  SetRegView 64
  StrCpy $vst3Folder "$COMMONFILES64\VST3"
  StrCpy $clapFolder "$COMMONFILES64\CLAP"
  ReadRegStr $createdVst3Folder HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"
  ReadRegStr $createdClapFolder HKLM "${UNINSTALL_KEY}" "CreatedClapFolder"
  ReadRegStr $oldVersion HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${FileExists} "$oldVersion\Uninstall.exe"
    StrCpy $oldVersion ""
  ${EndIf}

  !insertmacro WaitForHeldFiles "" "Cancel stops the installation, and nothing is changed."

  ; An earlier or equal version is removed first, by its own uninstaller, so that no file of it
  ; stays behind; whether it created the VST3 and CLAP folders is kept. Run in its folder (_?=), the
  ; uninstaller answers its exit code.
  ${If} $oldVersion != ""
    ClearErrors
    ExecWait '"$oldVersion\Uninstall.exe" /S _?=$oldVersion' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      ; A file it checked was in use by then (3, nothing changed) or it could not remove one
      ; after all (5, it stays registered), or it did not run (4).
      ${If} $0 != 3
      ${AndIf} $0 != 5
        StrCpy $0 4
      ${EndIf}
      MessageBox MB_OK|MB_ICONSTOP "The installed version of ${PRODUCT} could not be removed \
        (its uninstaller ended with code $0). Close every program that has the plug-in loaded, \
        then run the installer again." /SD IDOK
      SetErrorLevel $0
      Abort
    ${EndIf}
    Delete "$oldVersion\Uninstall.exe"
    RMDir "$oldVersion"
  ${EndIf}

  ${IfNot} ${FileExists} "$vst3Folder\*.*"
    CreateDirectory "$vst3Folder"
    StrCpy $createdVst3Folder 1
  ${EndIf}
  ${If} $createdVst3Folder != 1
    StrCpy $createdVst3Folder 0
  ${EndIf}
  ${IfNot} ${FileExists} "$clapFolder\*.*"
    CreateDirectory "$clapFolder"
    StrCpy $createdClapFolder 1
  ${EndIf}
  ${If} $createdClapFolder != 1
    StrCpy $createdClapFolder 0
  ${EndIf}

  ; The uninstaller and its Apps & features entry come first: should a file still fail to be
  ; written, what was written can be removed from there.
  CreateDirectory "$INSTDIR"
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
  WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedClapFolder" "$createdClapFolder"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}

  !insertmacro InstallFiles
SectionEnd

; The installation stopped without an exit code of its own: a file could not be written after
; all, and its message was cancelled (or the run is silent). What was written stays registered.
Function .onInstFailed
  GetErrorLevel $R0
  ${If} $R0 == -1
    SetErrorLevel 5
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; The files the uninstaller removes, but itself: when it runs in its folder (_?=), it is the
; program running, and it is the caller's to delete.
Function un.FindHeldFile
  StrCpy $heldFile ""
  !insertmacro CheckFiles
FunctionEnd

Section "Uninstall"
  SetRegView 64
  StrCpy $vst3Folder "$COMMONFILES64\VST3"
  StrCpy $clapFolder "$COMMONFILES64\CLAP"
  ReadRegStr $createdVst3Folder HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"
  ReadRegStr $createdClapFolder HKLM "${UNINSTALL_KEY}" "CreatedClapFolder"

  !insertmacro WaitForHeldFiles "un." "Cancel keeps ${PRODUCT} installed as it is."

  !insertmacro UninstallFiles
  ; A file it could not remove after all (a host loaded the plug-in after the check) keeps the
  ; uninstaller and its Apps & features entry, to be run again.
  StrCpy $existingOnly 1
  Call un.FindHeldFile
  ${If} $heldFile != ""
    MessageBox MB_OK|MB_ICONSTOP "$heldFile$\n$\ncould not be removed. Close every program that \
      has the plug-in loaded (your DAW or other plug-in host), then uninstall ${PRODUCT} \
      again." /SD IDOK
    DetailPrint "Not removed: $heldFile"
    SetErrorLevel 5
    Abort
  ${EndIf}

  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${PUBLISHER}"
  ; The VST3 and CLAP folders only when this installer made them and nothing else is in them.
  ${If} $createdVst3Folder == 1
    RMDir "$vst3Folder"
  ${EndIf}
  ${If} $createdClapFolder == 1
    RMDir "$clapFolder"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
