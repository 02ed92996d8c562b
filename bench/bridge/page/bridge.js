// Times requests from the page to the program that shows it, on the probe's turns: the shell
// through its entry point (__KELUNA_INVOKE__("application.name")), the floor through its bare
// message handler (webkit.messageHandlers.floor.postMessage). Each turn is one round of the
// probe's: `sequential` requests one after the other, then `bursts` times `concurrent`
// requests at once (each burst awaited before the next). The page's clock counts whole
// milliseconds, so each figure is the time of many requests.
(() => {
  "use strict";
  const state = document.getElementById("state");
  const shell = typeof globalThis.__KELUNA_INVOKE__ === "function";
  const handlers = globalThis.webkit && globalThis.webkit.messageHandlers;
  const program = shell ? "shell" : "floor";
  const call = shell
    ? () => __KELUNA_INVOKE__("application.name")
    : () => handlers.floor.postMessage("application.name");

  const post = (path, value) =>
    fetch(path, { method: "POST", body: JSON.stringify(value), cache: "no-store" });

  const sequential = async (count) => {
    const started = performance.now();
    for (let i = 0; i < count; ++i) {
      await call();
    }
    return performance.now() - started;
  };

  const concurrent = async (count, bursts) => {
    const started = performance.now();
    for (let b = 0; b < bursts; ++b) {
      const calls = new Array(count);
      for (let i = 0; i < count; ++i) {
        calls[i] = call();
      }
      await Promise.all(calls);
    }
    return performance.now() - started;
  };

  const run = async () => {
    if (!shell && (handlers === undefined || handlers.floor === undefined)) {
      throw new Error("neither the shell's entry point nor the floor's handler is here");
    }
    const answer = await call();
    if (answer !== "KELUNA") {
      throw new Error(`the answer was ${JSON.stringify(answer)}, not "KELUNA"`);
    }
    for (;;) {
      const turn = await (await fetch(`/__turn?program=${program}`, { cache: "no-store" })).json();
      if (turn.done) {
        state.textContent = "done";
        return;
      }
      state.textContent = `round ${turn.round}`;
      const sequentialMs = await sequential(turn.sequential);
      const concurrentMs = await concurrent(turn.concurrent, turn.bursts);
      await post(`/__result?program=${program}`, {
        round: turn.round, sequential_ms: sequentialMs, concurrent_ms: concurrentMs });
    }
  };

  addEventListener("load", () => {
    run().catch((error) => post(`/__error?program=${program}`, { error: String(error) }));
  });
})();
