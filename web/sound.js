// The page's music: FluidSynth built for the web (js-synthesizer, in an AudioWorklet of its
// own, so that its runtime stays apart from the game's) with the same General MIDI SoundFont
// as the window. Browsers let a page start its audio only from a gesture of the player: the
// first key, click or touch starts it. Until then the game plays on silent, and only what sets
// up a channel (program, controllers, pitch bend) is kept, for the synthesizer to start from;
// notes of that time are past.
'use strict';
const velmoSound = (() => {
  const state = {
    context: null,    // the AudioContext, made at the first gesture
    ready: false,     // the SoundFont is loaded and messages reach the synthesizer
    received: 0,      // messages the synthesizer was given
    analyser: null,   // what it plays, for the page's test
    error: null,
  };
  const setup = new Map();  // before the start: the last set-up message of each kind a channel
  let synth = null;

  const send = (status, d1, d2) => {
    const channel = status & 0x0f;
    switch (status & 0xf0) {
      case 0x80: synth.midiNoteOff(channel, d1); break;
      case 0x90: synth.midiNoteOn(channel, d1, d2); break;
      case 0xa0: synth.midiKeyPressure(channel, d1, d2); break;
      case 0xb0: synth.midiControl(channel, d1, d2); break;
      case 0xc0: synth.midiProgramChange(channel, d1); break;
      case 0xd0: synth.midiChannelPressure(channel, d1); break;
      case 0xe0: synth.midiPitchBend(channel, (d2 & 0x7f) << 7 | (d1 & 0x7f)); break;
      default: return;
    }
    ++state.received;
  };

  // The messages of one tick of the game's clock, three bytes each (from the wasm).
  const play = (bytes) => {
    for (let i = 0; i + 2 < bytes.length; i += 3) {
      const [status, d1, d2] = [bytes[i], bytes[i + 1], bytes[i + 2]];
      if (state.ready) {
        send(status, d1, d2);
      } else {
        const kind = status & 0xf0;
        if (kind === 0xb0) setup.set(`${status}:${d1}`, [status, d1, d2]);
        else if (kind === 0xc0 || kind === 0xe0) setup.set(`${status}`, [status, d1, d2]);
      }
    }
  };

  const start = async () => {
    if (state.context) return;
    try {
      const context = new AudioContext();
      state.context = context;
      await context.audioWorklet.addModule('libfluidsynth.js');
      await context.audioWorklet.addModule('js-synthesizer.worklet.min.js');
      synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(context.sampleRate);
      const node = synth.createAudioNode(context);
      // The sound fades in over 10 ms: a wave that starts at full height clicks.
      const gain = context.createGain();
      gain.gain.setValueAtTime(0, context.currentTime);
      gain.gain.linearRampToValueAtTime(1, context.currentTime + 0.01);
      node.connect(gain);
      gain.connect(context.destination);
      state.analyser = context.createAnalyser();
      gain.connect(state.analyser);
      const font = await fetch('TimGM6mb.sf2');
      if (!font.ok) throw new Error('the SoundFont TimGM6mb.sf2 is not beside the page');
      await synth.loadSFont(await font.arrayBuffer());
      for (const [status, d1, d2] of setup.values()) send(status, d1, d2);
      setup.clear();
      state.ready = true;
    } catch (e) {
      state.error = String(e);
      console.error('velmo: no music:', e, '; the game plays silent');
    }
  };

  // The loudest sample of what is playing now (0 to 1), for the page's test.
  const level = () => {
    if (!state.analyser) return 0;
    const samples = new Float32Array(state.analyser.fftSize);
    state.analyser.getFloatTimeDomainData(samples);
    return samples.reduce((most, s) => Math.max(most, Math.abs(s)), 0);
  };

  for (const gesture of ['keydown', 'pointerdown', 'touchend']) {
    window.addEventListener(gesture, start, { capture: true, once: true });
  }
  return { state, play, start, level };
})();
