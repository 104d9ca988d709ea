# Sourced by the Windows scripts: Wine in a box under the build folder. Its prefix and its home are
# folders there (Wine links the prefix's Documents, Desktop and the like into its home) and its menu
# builder is off, so neither ~/ZORVAD nor .desktop or .menu files appear in the developer's home;
# home_listing before and after shows that they did not.
#
#   wine_box FOLDER PREFIX_NAME     exports WINEPREFIX=FOLDER/PREFIX_NAME, HOME=FOLDER/home and the rest
#   wine_box_boot                   makes the prefix

wine_box() {
  local folder=$1 name=$2
  REAL_HOME=${REAL_HOME:-$HOME}
  export WINEPREFIX="$folder/$name" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
         XDG_CACHE_HOME="$folder/home/.cache"
  unset DISPLAY WAYLAND_DISPLAY XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR
  mkdir -p "$HOME"
  # A prefix made before the box had its folders linked into the developer's home: made anew.
  [ ! -d "$WINEPREFIX" ] || [ -f "$WINEPREFIX/.zorvad-box" ] || rm -rf "$WINEPREFIX"
}

# Makes the prefix (a new one takes a few seconds) and marks it as the box's.
wine_box_boot() {
  wineboot -i >/dev/null 2>&1
  touch "$WINEPREFIX/.zorvad-box"
}

# What Wine would have put into the developer's home, listed (names, sizes and times).
home_listing() {
  local dir
  for dir in ZORVAD Documents Desktop .local/share/applications .local/share/desktop-directories \
             .local/share/icons .local/share/mime .config/menus; do
    [ -e "$REAL_HOME/$dir" ] && find "$REAL_HOME/$dir" -printf '%p %s %T@\n' 2>/dev/null | sort
  done
  true
}
