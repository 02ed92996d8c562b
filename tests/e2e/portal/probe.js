// Included by every test page: reports what the page sees to the test portal.
(() => {
  const report = (event, data = {}) => {
    const body = JSON.stringify(Object.assign(
      { event, page: location.pathname, href: location.href }, data));
    navigator.sendBeacon("/__report", body);
  };
  const marker = () => (typeof __KELUNA_DESKTOP__ === "undefined"
    ? null : JSON.stringify(__KELUNA_DESKTOP__));
  Object.defineProperty(window, "report", { value: report });
  addEventListener("load", () => report("load", {
    width: innerWidth, height: innerHeight, dpr: devicePixelRatio, marker: marker(),
    title: document.title, hash: location.hash, search: location.search,
  }));
  addEventListener("mousemove", (e) => report("mousemove", { x: e.clientX, y: e.clientY }));
  addEventListener("resize", () => report("resize", { width: innerWidth, height: innerHeight }));
  addEventListener("hashchange", () => report("hashchange", { hash: location.hash }));
  // The window minimised or back, as the page learns it.
  document.addEventListener("visibilitychange", () =>
    report("visibility", { state: document.visibilityState }));
})();
