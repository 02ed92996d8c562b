// The page bootstrap script: every top-level page of the window runs it at document start.
// It is applied to three JSON values (see page_bootstrap_script): the desktop marker, an object
// that the page finds frozen as __KELUNA_DESKTOP__; the portal's home host ("host" or
// "host:port"), whose links stay in the window while links to any other host go to a new
// window, which the shell hands to the default browser; and the protocols of the links it
// compares with the home host (the web's, from the routing's table of schemes).
(marker, homeHost, webProtocols) => {
  Object.defineProperty(window, "__KELUNA_DESKTOP__", { value: Object.freeze(marker) });
  const HTML = "http://www.w3.org/1999/xhtml";
  const SVG = "http://www.w3.org/2000/svg";
  const XLINK = "http://www.w3.org/1999/xlink";
  // The link a click lands on: the nearest <a href> or <area href>, or SVG <a> with href or
  // xlink:href, along the event's composed path, which reaches into open shadow roots.
  const linkOf = (event) => {
    for (const node of event.composedPath()) {
      if (!(node instanceof Element)) {
        continue;
      }
      if (node.namespaceURI === HTML && (node.localName === "a" || node.localName === "area")) {
        if (node.hasAttribute("href")) {
          return { href: node.href, base: window.location.href };
        }
      } else if (node.namespaceURI === SVG && node.localName === "a") {
        const href = node.getAttribute("href") ?? node.getAttributeNS(XLINK, "href");
        if (href !== null) {
          return { href, base: node.baseURI };
        }
      }
    }
    return null;
  };
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) {
      return;
    }
    const link = linkOf(event);
    if (link === null) {
      return;
    }
    let url;
    try {
      url = new URL(link.href, link.base);
    } catch {
      return;
    }
    // Web links only: the click handling decides between the portal's host and others, which
    // only web addresses have; mail, phone and other schemes are left to the navigation
    // policy in the shell.
    if (!webProtocols.includes(url.protocol)) {
      return;
    }
    if (url.host === homeHost) {
      return;
    }
    event.preventDefault();
    window.open(url.href, "_blank", "noopener");
  }, true);
}
