// What the demo portal adds to the desktop shell's window through its script bridge: a
// Bookings menu in the menu bar beside the shell's own menus, and a tray icon with a small
// menu. Every page loads this script, since what a page makes goes with it. In a browser tab
// it does nothing.
window.demoDesktop = (async () => {
  const shell = window.__KELUNA_INVOKE__;
  if (typeof shell !== "function") {
    return;
  }
  const places = { bookings: "/bookings.html", home: "/" };
  const go = ({ payload }) => {
    if (places[payload.action] !== undefined) {
      location.assign(places[payload.action]);
    }
  };
  await shell("events.listen", { event: "menus://item-chosen", handler: go });
  await shell("events.listen", { event: "tray://item-chosen", handler: go });
  await shell("events.listen", { event: "tray://activated", handler: () => location.assign("/") });

  // The shell's menus with a Bookings menu before Window.
  const bar = await shell("menus.create_default");
  const bookings = await shell("menus.create", { kind: "submenu", text: "Bookings", items: [
    { text: "Your bookings", action: "bookings", accelerator: "Primary+Shift+B" },
    { text: "Front page", action: "home" },
  ]});
  await shell("menus.insert", { menu: bar.id, item: bookings.id, index: 4 });
  await shell("menus.set_as_window_menu", { menu: bar.id });

  // The tray icon: a 22 × 22 drawing of the portal's colours and initial.
  const canvas = document.createElement("canvas");
  canvas.width = 22;
  canvas.height = 22;
  const context = canvas.getContext("2d");
  context.fillStyle = "#1f6f78";
  context.beginPath();
  context.arc(11, 11, 11, 0, 2 * Math.PI);
  context.fill();
  context.fillStyle = "white";
  context.font = "bold 15px sans-serif";
  context.textAlign = "center";
  context.textBaseline = "middle";
  context.fillText("K", 11, 12);
  const icon = await shell("images.from_bytes", { bytes: canvas.toDataURL("image/png") });
  const menu = await shell("menus.create", { items: [
    { text: "Your bookings", action: "bookings" },
    { text: "Front page", action: "home" },
    { kind: "separator" },
    { kind: "standard", role: "quit" },
  ]});
  await shell("tray.create", {
    identifier: "bookings", icon: icon.id, menu: menu.id, title: "KELUNA",
    tooltip: "2 bookings coming up", menu_on_left_click: false,
  });
})().catch((error) => console.error(`the demo's menus and tray icon: ${error.message}`));
