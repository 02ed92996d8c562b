// Fills the table as a portal's script would, then reports the load event to the probe. The
// probe times the report's arrival on its own clock; the page's own time is sent for reference.
(() => {
  const body = document.querySelector("#bookings tbody");
  for (let i = 0; i < 40; ++i) {
    const row = body.insertRow();
    for (const text of [`2025-01-${String(1 + (i % 28)).padStart(2, "0")}`,
                        `${8 + (i % 10)}:00`, `Room ${1 + (i % 6)}`, `Guest ${i + 1}`]) {
      row.insertCell().textContent = text;
    }
  }
  addEventListener("load", () => {
    navigator.sendBeacon("/__load", JSON.stringify({
      href: location.href, page_time: performance.timeOrigin + performance.now() }));
  });
})();
