# Sourced by the Windows scripts: make_wine_prefix [null] fills the fresh,
# empty $WINEPREFIX (about 20 s). With "null", windows run headless through
# Wine's null graphics driver. Either way IPAPGothic stands in for the
# windows' Japanese font (without it Japanese shows as boxes).
make_wine_prefix() {
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  wineserver -w
  if [[ "${1:-}" == null ]]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  fi
  # regedit reads UTF-16LE files.
  local reg=$WINEPREFIX/fonts.reg
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' '"MS PGothic"="IPAPGothic"' '' | iconv -f UTF-8 -t UTF-16LE |
    { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit /S "$reg" >/dev/null 2>&1
  # Captions and message boxes use the system's UI fonts, which have no
  # Japanese: as on Windows, they borrow it through font linking.
  local face
  for face in Tahoma 'Microsoft Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1
  done
  wineserver -w
}
