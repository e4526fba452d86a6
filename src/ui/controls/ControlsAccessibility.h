#pragma once

// What screen readers learn about the program's own controls. A coloured label says in
// words what its colour says (good, not available, under way) and names what it is even
// while its text is blank; a label or a picture that acts on a click, and so takes the
// focus, is a button that can be pressed. The caption of a control is its accessible name
// as set with setAccessibleName; its text, if any, follows the caption.

// Registers the interfaces once; the controls call it as they are made.
void InstallControlsAccessibility();
