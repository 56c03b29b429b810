// letter-page under Node reads the host's environment, as it does natively;
// the module's own environment is otherwise a made-up one.
Module['preRun'] = [function () {
  Object.assign(ENV, process.env);
}];
