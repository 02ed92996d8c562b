// Tells the shell where each frame's document comes from, as it starts. The engine names no
// frame for a permission request, and a page may give a frame of another origin its location,
// camera or microphone ("allow" on the iframe): the shell asks nobody while such a frame is in
// the page. This script runs in a script world of the shell's own, which no page can reach, in
// every frame, at document start: before any script of the frame, so that the frame's report
// reaches the shell before any request of the frame can. It reports the document's origin
// ("null" for an opaque one); the top-level document is the engine's to tell.
(handler) => {
  "use strict";
  if (window === window.top) {
    return;
  }
  window.webkit.messageHandlers[handler].postMessage(String(self.origin));
}
