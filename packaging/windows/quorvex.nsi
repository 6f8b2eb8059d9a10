; The Windows installer of Quorvex (qvx, qvx-cli and Wrenlift), built by scripts/package-windows.sh:
;   makensis -DVERSION=1.5.0.25 -DAPP_DIR=<staged program folder> -DLIST_DIR=<generated lists>
;            -DOUT_FILE=<setup.exe> -DICON=<quorvex.ico> -DPUBLISHER=<maker> quorvex.nsi
; Per machine into Program Files, with Start-menu entries, Explorer's "Validate with Quorvex" on folders and
; an uninstaller that removes exactly the files it installed. /S installs without a window: Wrenlift runs
; it that way when it updates Quorvex.
; A 64-bit installer for 64-bit programs: it also runs where no 32-bit layer is installed (a Wine with
; only wine64, Windows Server without WoW64).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Quorvex"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex"
!define FOLDER_VERB_KEY "Software\Classes\Directory\shell\Quorvex"
; Held by qvx and qvx-cli while they run (common/running/RunningMark.h), also as "Global\..." for other
; sessions. Windows refuses to replace or delete a running program's files: an update that met them half
; way through would leave a mix of two versions, so the user closes the programs first.
!define RUNNING_MARK "Quorvex.Running"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

; The version resource: Wrenlift's -FILE: reads "FileVersion" of an installer as of a program.
VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; $1 becomes 1 when the named mark exists. Access denied: it exists, made by another user's program.
!macro CheckMark NAME
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${NAME}") p.r0 ?e'
  Pop $2
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $1 1
  ${ElseIf} $2 = 5
    StrCpy $1 1
  ${EndIf}
!macroend

; Asks until no program of the package runs any more, or the user gives up (then nothing has changed).
; A silent run cannot ask: it ends at once with exit code 2.
!macro DefineCloseRunningPrograms PREFIX
Function ${PREFIX}closeRunningPrograms
  check:
  StrCpy $1 0
  !insertmacro CheckMark "${RUNNING_MARK}"
  !insertmacro CheckMark "Global\${RUNNING_MARK}"
  ${If} $1 = 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close every Quorvex window and qvx-cli, then choose Retry." /SD IDCANCEL IDRETRY check
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineCloseRunningPrograms ""
!insertmacro DefineCloseRunningPrograms "un."

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
  Call closeRunningPrograms
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.closeRunningPrograms
FunctionEnd

Section "Quorvex" SecMain
  SectionIn RO
  ; An update first takes away what the installed version put there (its own list), so that no file of
  ; an older release stays behind; _?= keeps that uninstaller in place until it has ended.
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    ExecWait '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  ${EndIf}

  !include "${LIST_DIR}/install-files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\qvx.exe" "" "$INSTDIR\qvx.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} readme.lnk" "$INSTDIR\readme.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${FOLDER_VERB_KEY}" "" "Validate with Quorvex"
  WriteRegStr HKLM "${FOLDER_VERB_KEY}" "Icon" "$INSTDIR\qvx.exe,0"
  WriteRegStr HKLM "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\qvx.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qvx.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !include "${LIST_DIR}/uninstall-files.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} readme.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKLM "${FOLDER_VERB_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
