; Vantroo's installer: per user, without elevation. Installs into the user's
; programs folder, adds the Start-menu entry, the Explorer verb "Add Folder
; Shortcut…" and the entry of Apps and Features (with its size); the
; uninstaller takes all of it away again, and every start-up value that
; starts this copy. The settings file (%APPDATA%\Vantroo) stays. A copy that
; runs during the install is closed first and started again in the tray
; after a silent install; otherwise the last page offers to start Vantroo.
;
;   makensis -DVERSION=1.3.1.2 -DSTAGE=<folder with vantroo.exe, help, README.txt> -DICON=<.ico>
;            -DOUTFILE=<setup.exe> [-DTARGET=amd64-unicode] vantroo.nsi

Unicode true
; The installer is built for the program's architecture (TARGET amd64-unicode
; or x86-unicode), so a 64-bit Windows without 32-bit support runs it too.
!ifdef TARGET
  Target ${TARGET}
!endif
!include WinMessages.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION | STAGE | OUTFILE | ICON
  !error "VERSION, STAGE, OUTFILE and ICON must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantroo"
!define VERB_KEY "Software\Classes\Directory\shell\Vantroo.AddFolderShortcut"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Orbelle Vantroo"
Caption "Orbelle Vantroo ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vantroo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Orbelle Vantroo"
VIAddVersionKey "CompanyName" "Orbelle Software"
VIAddVersionKey "FileDescription" "Orbelle Vantroo Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "1.3"
VIAddVersionKey "LegalCopyright" "Orbelle Software"

; Whether a copy of Vantroo ran when the installer started its work.
Var WasRunning

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Vantroo"
!define MUI_FINISHPAGE_RUN_FUNCTION StartVantroo
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A copy that ran in the tray goes back there; a first start shows the window.
Function StartVantroo
  ${If} $WasRunning == 1
    Exec '"$INSTDIR\vantroo.exe" tray'
  ${Else}
    Exec '"$INSTDIR\vantroo.exe"'
  ${EndIf}
FunctionEnd

; A running copy holds its executable open: it is asked to close, which
; saves its settings as Exit does, and its end is waited for (its instance
; mutex goes with it, so a copy started next is not turned away). One that
; does not close within a few seconds (its settings file refused, say) is
; left to the user. WasRunning tells whether one ran.
!macro CloseRunningVantroo
  StrCpy $WasRunning 0
  StrCpy $1 0
  close_loop:
    FindWindow $0 "TVantrooMainForm"
    StrCmp $0 0 close_done
    StrCpy $WasRunning 1
    IntCmp $1 10 close_done
    StrCpy $2 0
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r2)"
    ; SYNCHRONIZE
    System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i r2) p .r3"
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${If} $3 <> 0
      System::Call "kernel32::WaitForSingleObject(p r3, i 5000)"
      System::Call "kernel32::CloseHandle(p r3)"
    ${Else}
      Sleep 500
    ${EndIf}
    IntOp $1 $1 + 1
    Goto close_loop
  close_done:
!macroend

; Vantroo writes its start-up value under the machine's Run key where it
; may (a copy run as administrator), else under the user's. The value goes
; where it starts this copy; one that starts another copy stays.
!define MACHINE_RUN_QUESTION "Vantroo starts for every user of this computer from an entry only an administrator can remove. Remove it now (as administrator)?"
!macro RemoveRunValue ROOT
  ClearErrors
  ReadRegStr $0 ${ROOT} "${RUN_KEY}" "Vantroo"
  ${IfNot} ${Errors}
  ${AndIf} $0 == '"$INSTDIR\vantroo.exe" tray'
    ClearErrors
    DeleteRegValue ${ROOT} "${RUN_KEY}" "Vantroo"
    ${If} ${Errors}
    ${AndIf} ${ROOT} == HKLM
      ; Only an administrator may change the machine's key.
      ${IfNot} ${Silent}
        MessageBox MB_YESNO|MB_ICONQUESTION "${MACHINE_RUN_QUESTION}" IDNO run_value_kept_${ROOT}
        ExecShellWait "runas" "$SYSDIR\reg.exe" 'delete "HKLM\${RUN_KEY}" /v Vantroo /f' SW_HIDE
      ${EndIf}
      run_value_kept_${ROOT}:
    ${EndIf}
  ${EndIf}
!macroend

Section "Vantroo"
  !insertmacro CloseRunningVantroo
  SetOutPath "$INSTDIR"
  File "${STAGE}\vantroo.exe"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\help"
  File "${STAGE}\help\help_index.html"
  SetOutPath "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\Vantroo.lnk" "$INSTDIR\vantroo.exe" "" "$INSTDIR\vantroo.exe" 0 \
    SW_SHOWNORMAL "" "Binds system-wide hot keys to folders"

  WriteRegStr HKCU "${VERB_KEY}" "" "Add Folder Shortcut…"
  WriteRegStr HKCU "${VERB_KEY}" "Icon" '"$INSTDIR\vantroo.exe",0'
  WriteRegStr HKCU "${VERB_KEY}\command" "" '"$INSTDIR\vantroo.exe" --new-shortcut "%1"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Orbelle Vantroo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Orbelle Software"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\vantroo.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, as Apps and Features shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; A silent install (an update, say) has no last page to offer a start:
  ; the copy it closed goes back to the tray, or its keys would be dead
  ; until the user started it.
  ${If} ${Silent}
  ${AndIf} $WasRunning == 1
    Call StartVantroo
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro CloseRunningVantroo
  Delete "$SMPROGRAMS\Vantroo.lnk"
  DeleteRegKey HKCU "${VERB_KEY}"
  !insertmacro RemoveRunValue HKLM
  !insertmacro RemoveRunValue HKCU
  Delete "$INSTDIR\vantroo.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\help\help_index.html"
  RMDir "$INSTDIR\help"
  Delete "$INSTDIR\uninstall.exe"
  ; A settings file kept beside the program (portable use) stays, and with
  ; it the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
