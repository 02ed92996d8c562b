// The page bootstrap script: every top-level page of the window runs it at document start.
// It is applied to two JSON values (see page_bootstrap_script): the desktop marker, an object
// that the page finds frozen as __KELUNA_DESKTOP__, and the portal's home host ("host" or
// "host:port"), whose links stay in the window while links to any other host go to a new
// window, which the shell hands to the default browser.
(marker, homeHost) => {
  Object.defineProperty(window, "__KELUNA_DESKTOP__", { value: Object.freeze(marker) });
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) {
      return;
    }
    if (!(event.target instanceof Element)) {
      return;
    }
    const anchor = event.target.closest("a[href]");
    if (anchor === null) {
      return;
    }
    let url;
    try {
      url = new URL(anchor.href, window.location.href);
    } catch {
      return;
    }
    if (url.protocol !== "http:" && url.protocol !== "https:") {
      return;
    }
    if (url.host === homeHost) {
      return;
    }
    event.preventDefault();
    window.open(url.href, "_blank", "noopener");
  }, true);
}
