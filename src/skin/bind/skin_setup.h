#pragma once

namespace skin {

// The skin system as the program puts it in place before its first window binds itself: the
// bindings that dress each control again after every skin load, the menus' style, the text
// colours read with each skin and the colourisation every skin read goes through (none until a
// skin asks for one, so the looks are the skin's own). Once per process; UI thread.
void InstallSkinSystem();

// Puts the built-in skin in force, as a start without a chosen skin does: its description and
// pictures, then the colour index of the start button's looks.
void LoadBuiltInSkin();

}  // namespace skin
